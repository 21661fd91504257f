// The settings editor of one preference subtree (index.htm?path=KEY): labels,
// values, choices, ranges and descriptions from prefs/prefs.xml; changed
// values are saved through prefs/set, one reverted through prefs/revert.
// Every text of the tree is put in as text, never as markup.
"use strict";

const root = new URLSearchParams(location.search).get("path") || "";
const table = document.getElementById("settings");
const status = document.getElementById("status");
const editors = new Map();  // full key -> {input, type, shown}

function cell(row, text, tag) {
  const c = document.createElement(tag || "td");
  if (text !== undefined) c.textContent = text;
  row.appendChild(c);
  return c;
}

function childrenNamed(element, name) {
  return Array.from(element.children).filter(c => c.tagName === name);
}

function valueOf(node) {
  const v = childrenNamed(node, "value")[0];
  return v ? v.textContent : "";
}

function makeInput(node, type) {
  let input;
  if (type === "enum") {
    input = document.createElement("select");
    for (const item of childrenNamed(node, "enum")) {
      const option = document.createElement("option");
      option.textContent = item.textContent;
      option.value = item.textContent;
      input.appendChild(option);
    }
  } else if (type === "bool") {
    input = document.createElement("input");
    input.type = "checkbox";
  } else {
    input = document.createElement("input");
    input.size = type === "string" || type === "file" || type === "dir" ? 50 : 10;
  }
  return input;
}

function show(editor, text) {
  editor.shown = text;
  if (editor.type === "bool") editor.input.checked = text === "true";
  else editor.input.value = text;
  editor.input.closest("tr").classList.remove("changed");
}

function current(editor) {
  return editor.type === "bool" ? (editor.input.checked ? "true" : "false") : editor.input.value;
}

function addLeaf(node, key) {
  const type = node.getAttribute("type");
  const row = document.createElement("tr");
  row.dataset.key = key;
  const label = cell(row, node.getAttribute("text") || node.getAttribute("key"));
  const desc = childrenNamed(node, "desc")[0];
  if (desc) {
    const d = document.createElement("div");
    d.className = "desc";
    d.textContent = desc.textContent;
    label.appendChild(d);
  }
  const input = makeInput(node, type);
  input.name = key;
  cell(row).appendChild(input);
  const min = node.getAttribute("min"), max = node.getAttribute("max");
  cell(row, min || max ? (min || "0") + " - " + (max || "") : "");
  const revert = document.createElement("button");
  revert.textContent = "Default";
  revert.className = "revert";
  cell(row).appendChild(revert);
  table.appendChild(row);
  const editor = {input, type, shown: ""};
  editors.set(key, editor);
  show(editor, valueOf(node));
  input.addEventListener("change", () => row.classList.toggle("changed", current(editor) !== editor.shown));
  revert.addEventListener("click", () => {
    fetch("/prefs/revert?path=" + encodeURIComponent(key)).then(r => r.text()).then(text => {
      show(editor, text === " " ? "" : text);
      status.textContent = "Reverted " + key;
    });
  });
}

function addNode(node, key) {
  const type = node.getAttribute("type");
  if (type !== "node" && type !== "root") {
    addLeaf(node, key);
    return;
  }
  const row = document.createElement("tr");
  row.className = "group";
  const head = cell(row, node.getAttribute("text") || key, "th");
  head.colSpan = 4;
  table.appendChild(row);
  for (const child of childrenNamed(node, "node")) addNode(child, key + "." + child.getAttribute("key"));
}

// The dump wraps the subtree in its ancestors: walk down to it.
function findStart(doc) {
  let element = doc.documentElement;
  let key = "";
  for (const part of root.split(".").filter(Boolean)) {
    const next = childrenNamed(element, "node").find(n => n.getAttribute("key") === part);
    if (!next) return null;
    element = next;
    key = key ? key + "." + part : part;
  }
  return {element, key};
}

function load() {
  const query = "type&text&enum&desc&value&range" + (root ? "&path=" + encodeURIComponent(root) : "");
  return fetch("/prefs/prefs.xml?" + query).then(r => r.text()).then(text => {
    table.textContent = "";
    editors.clear();
    const doc = new DOMParser().parseFromString(text, "text/xml");
    const start = findStart(doc);
    if (!start) {
      status.textContent = "No settings under " + root;
      return;
    }
    document.getElementById("title").textContent = start.element.getAttribute("text") || "Settings";
    if (start.key) addNode(start.element, start.key);
    else for (const child of childrenNamed(start.element, "node")) addNode(child, child.getAttribute("key"));
  });
}

document.getElementById("save").addEventListener("click", () => {
  const lines = [];
  for (const [key, editor] of editors)
    if (current(editor) !== editor.shown) lines.push(key + "=" + current(editor));
  if (!lines.length) {
    status.textContent = "Nothing changed";
    return;
  }
  fetch("/prefs/set", {method: "POST", body: lines.join("\r\n")}).then(r => r.text()).then(count => {
    status.textContent = "Saved " + count + " of " + lines.length;
    return load();
  });
});

load();
