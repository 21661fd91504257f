// Opens the extension named by "id" in a frame of the size its description
// asks for: its index page, in its folder or inside its archive.
"use strict";

const id = new URLSearchParams(location.search).get("id") || "";

fetch("/extensions.xml").then(r => r.text()).then(body => {
  const doc = new DOMParser().parseFromString(body, "text/xml");
  const entry = [...doc.querySelectorAll("extension")].find(e => e.getAttribute("id") === id);
  const frame = document.getElementById("frame");
  if (!entry) {
    document.getElementById("missing").hidden = false;
    frame.hidden = true;
    return;
  }
  document.getElementById("title").textContent = entry.getAttribute("name");
  document.title = entry.getAttribute("name");
  const box = document.getElementById("box");
  const width = Number(entry.getAttribute("width")) || 800;
  const height = Number(entry.getAttribute("height")) || 600;
  if (entry.getAttribute("resizable") === "true") {
    box.className = "resizable";
    box.style.width = width + "px";
    box.style.height = height + "px";
  } else {
    frame.width = width;
    frame.height = height;
  }
  frame.src = "/extensions/" + encodeURIComponent(id) + "/index.htm";
});
