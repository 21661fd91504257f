// The home page: the running task's progress and queueing a file.
"use strict";

function showProgress() {
  fetch("/kz/get?query=progress").then(r => r.text()).then(text => {
    document.getElementById("progress").textContent = text === "-1" ? "nothing is encoding" : text + " %";
  }).catch(() => {});
}

document.getElementById("add").addEventListener("submit", event => {
  event.preventDefault();
  const file = document.getElementById("file").value;
  fetch("/queue?action=addfile&file=" + encodeURIComponent(file)).then(r => r.text()).then(text => {
    const state = new DOMParser().parseFromString(text, "text/xml").querySelector("state");
    document.getElementById("added").textContent = state ? state.textContent : "Error";
  });
});

showProgress();
setInterval(showProgress, 2000);
