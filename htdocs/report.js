// The queue report page: kz/report.xml rendered as a table (browsers are
// dropping XSLT, so the page does not rely on the report's stylesheet).
"use strict";

function text(parent, name) {
  const node = parent.querySelector(":scope > " + name);
  return node ? node.textContent : "";
}

function streams(item) {
  const parts = [];
  for (const video of item.querySelectorAll("info > video"))
    parts.push(`video ${text(video, "width")}x${text(video, "height")} ${text(video, "codec")}`);
  for (const audio of item.querySelectorAll("info > audio"))
    parts.push(`audio ${text(audio, "channels")} ch ${text(audio, "codec")}`);
  return parts.join(", ");
}

function cell(row, value) {
  const td = document.createElement("td");
  td.textContent = value;
  row.appendChild(td);
}

fetch("/kz/report.xml?xslt=").then(r => r.text()).then(body => {
  const doc = new DOMParser().parseFromString(body, "text/xml");
  const items = doc.querySelectorAll("VelquarionReport > item");
  const rows = document.querySelector("#report tbody");
  items.forEach((item, index) => {
    const row = document.createElement("tr");
    row.className = "item";
    cell(row, index + 1);
    cell(row, text(item, "path"));
    cell(row, text(item, "type"));
    cell(row, text(item, "duration"));
    cell(row, text(item, "size"));
    cell(row, streams(item));
    cell(row, text(item, "done") === "1" ? "yes" : "no");
    rows.appendChild(row);
  });
  document.getElementById("empty").hidden = items.length > 0;
});
