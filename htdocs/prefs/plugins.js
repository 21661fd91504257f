// The Winamp input and DSP plug-ins (plugin.htm?type=input|dsp): switching
// one on or off and opening its configuration through prefs/plugin.xml.
"use strict";

const type = new URLSearchParams(location.search).get("type");
const table = document.getElementById("plugins");

function ask(query) {
  return fetch("/prefs/plugin.xml?" + query).then(r => r.text()).then(text => {
    table.textContent = "";
    const doc = new DOMParser().parseFromString(text, "text/xml");
    for (const section of doc.documentElement.children) {
      const head = document.createElement("tr");
      const th = document.createElement("th");
      th.colSpan = 3;
      th.textContent = section.tagName === "input" ? "Input plug-ins" : "DSP plug-ins";
      head.appendChild(th);
      table.appendChild(head);
      for (const plugin of section.children) addRow(section.tagName, plugin);
    }
  });
}

function addRow(section, plugin) {
  const id = plugin.getAttribute("id");
  const row = document.createElement("tr");
  const name = document.createElement("td");
  name.textContent = plugin.getAttribute("desc") + " (" + id + ")";
  const on = document.createElement("input");
  on.type = "checkbox";
  on.checked = plugin.getAttribute("enabled") === "1";
  const target = "type=" + section + "&id=" + encodeURIComponent(id);
  on.addEventListener("change", () =>
    fetch("/prefs/plugin.xml?" + target + "&enabled=" + (on.checked ? "1" : "0")).then(() => ask(listQuery())));
  const config = document.createElement("button");
  config.textContent = "Configure";
  config.addEventListener("click", () => fetch("/prefs/plugin.xml?" + target + "&config"));
  row.appendChild(name);
  for (const control of [on, config]) {
    const td = document.createElement("td");
    td.appendChild(control);
    row.appendChild(td);
  }
  table.appendChild(row);
}

function listQuery() { return type ? "type=" + type : "list"; }

ask(listQuery());
