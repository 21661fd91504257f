// The extension page: the extension list by category, each entry opening
// its loader.
"use strict";

fetch("/extensions.xml").then(r => r.text()).then(body => {
  const doc = new DOMParser().parseFromString(body, "text/xml");
  const root = document.getElementById("categories");
  const categories = doc.querySelectorAll("extensions > category");
  for (const category of categories) {
    const heading = document.createElement("h2");
    heading.textContent = category.getAttribute("id");
    const list = document.createElement("ul");
    for (const extension of category.querySelectorAll("extension")) {
      const link = document.createElement("a");
      link.className = "extension";
      link.href = "/extensions/_include/loader.html?id=" + encodeURIComponent(extension.getAttribute("id"));
      link.textContent = extension.getAttribute("name");
      const item = document.createElement("li");
      item.appendChild(link);
      list.appendChild(item);
    }
    root.append(heading, list);
  }
  document.getElementById("none").hidden = categories.length > 0;
});
