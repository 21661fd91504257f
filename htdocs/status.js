// The status page: the queue run's figures from kz/stats and two sensors,
// polled every second.
"use strict";

const STATES = ["Ready", "Done", "Skipped", "Encoding", "Paused", "Splitting", "Stopping", "Skipping",
                "Finishing", "Error"];

function show(id, text) {
  document.getElementById(id).textContent = text;
}

function showStats(doc) {
  const stats = doc.querySelector("stats");
  if (!stats) return;
  const value = name => {
    const node = stats.querySelector(":scope > " + name);
    return node ? node.textContent : "-";
  };
  show("state", STATES[Number(value("state"))] || value("state"));
  for (const name of ["percent", "elapsedTime", "totalElapsedTime", "remainTime", "processedFiles", "errorFiles",
                      "skippedFiles"])
    show(name, value(name));
  const video = stats.querySelector(":scope > video");
  document.getElementById("running").hidden = !video;
  document.getElementById("idle").hidden = !!video;
  if (!video) return;
  for (const name of ["frame", "videoBitrate", "estimatedSize"])
    show(name, video.querySelector(name).textContent);
  show("fps", Number(video.querySelector("fps").textContent).toFixed(2));
  show("pos", Number(video.querySelector("pos").textContent).toFixed(1));
}

function poll() {
  fetch("/kz/stats").then(r => r.text())
    .then(text => showStats(new DOMParser().parseFromString(text, "text/xml"))).catch(() => {});
  fetch("/sensors/143,2002").then(r => r.text()).then(text => {
    const [cpu, clock] = text.trim().split(" ");
    show("cpu", cpu);
    show("clock", Math.round(Number(clock)));
  }).catch(() => {});
}

poll();
setInterval(poll, 1000);
