#!/usr/bin/python3
"""The status, queue report and extension pages of the real program in
headless Chromium.

Usage: report_pages_browser.py PROGRAM OUTPUT_FOLDER (under xvfb-run). Lays
out a program folder of its own (the binary hard-linked, the data beside it
linked, an extensions folder holding a fixture), queues two lavfi clips,
starts the queue held to real time and checks the pages while the first
clip is transcoded. Writes its screenshots to OUTPUT_FOLDER; exits 0 when
every check passed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import web_interface_browser as shared
from web_interface_browser import Program, check, fetch, free_port, not_blank

PROGRAM, OUTPUT = sys.argv[1], sys.argv[2]


def program_folder(root):
    """A copy of the program's folder whose extensions folder is the test's own."""
    source = os.path.dirname(os.path.realpath(PROGRAM))
    folder = os.path.join(root, "program")
    os.makedirs(folder + "/extensions")
    for name in os.listdir(source):
        if name == "extensions":
            continue
        if name == os.path.basename(PROGRAM):
            os.link(os.path.join(source, name), os.path.join(folder, name))
        else:
            os.symlink(os.path.join(source, name), os.path.join(folder, name))
    # Copied: a link out of the extensions folder is not served.
    shutil.copytree(source + "/extensions/_include", folder + "/extensions/_include")
    clock = folder + "/extensions/clock"
    os.makedirs(clock)
    with open(clock + "/extension.xml", "w") as description:
        description.write('<extension><name>Test clock</name><category>video</category>'
                          '<window width="400" height="150" resizable="yes"/></extension>')
    with open(clock + "/index.htm", "w") as page:
        page.write('<!DOCTYPE html><html><body style="background:#ffe08a"><h1 id="face">Clock face</h1>'
                   '</body></html>')
    return os.path.join(folder, os.path.basename(PROGRAM))


def make_clip(path, seconds):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc=size=320x240:rate=25:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=f=440:d={seconds}", "-c:v", "mpeg4", "-c:a", "mp2", path], check=True)


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    home = tempfile.mkdtemp(prefix="velq-report-")
    port = free_port()
    os.makedirs(home + "/.config/velquarion")
    os.makedirs(home + "/bin")
    os.makedirs(home + "/out")
    with open(home + "/.config/velquarion/prefs.xml", "w") as prefs:
        prefs.write(f'<VelquarionPrefs><node key="overall.httpd.port">{port}</node>'
                    f'<node key="overall.task.destdir">{home}/out/</node>'
                    '<node key="overall.generic.encodingSpeed">1</node></VelquarionPrefs>')
    clips = [home + "/first clip.avi", home + "/second clip.avi"]
    make_clip(clips[0], 8)
    make_clip(clips[1], 3)
    shared.PROGRAM = program_folder(home)
    program = Program(home, port)
    check(program.start(), "the program serves its web interface")

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1100,900",
                     "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        for clip in clips:
            answer = fetch(port, "queue?action=addfile&file=" + urllib.parse.quote(clip))
            check("OK" in answer, f"{os.path.basename(clip)} is queued")

        # The report lists both clips with their durations.
        driver.get(f"http://127.0.0.1:{port}/report.htm")
        WebDriverWait(driver, 10).until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "tr.item")) == 2)
        rows = [r.text for r in driver.find_elements(By.CSS_SELECTOR, "tr.item")]
        check(clips[0] in rows[0] and "00:00:08" in rows[0], f"the report lists the first clip: {rows[0]}")
        check(clips[1] in rows[1] and "00:00:03" in rows[1], f"the report lists the second clip: {rows[1]}")
        not_blank("report", driver)

        # The status page shows the running task's figures.
        check(fetch(port, "ui?cmd=transcode") == "OK", "the queue is started")
        driver.get(f"http://127.0.0.1:{port}/status.htm")
        try:
            WebDriverWait(driver, 20).until(
                lambda d: d.find_element(By.ID, "running").is_displayed()
                and int(d.find_element(By.ID, "frame").text or 0) > 0)
            shown = True
        except Exception:
            shown = False
        check(shown, "the status page shows the running task")
        if shown:
            check(driver.find_element(By.ID, "state").text == "Encoding", "the state reads Encoding")
            check(float(driver.find_element(By.ID, "fps").text) > 0, "frames per second are shown")
            check(float(driver.find_element(By.ID, "clock").text) > 0, "the processor clock is shown")
        not_blank("status", driver)

        # The extension page lists the fixture and its loader opens it.
        driver.get(f"http://127.0.0.1:{port}/addons.htm")
        WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "a.extension"))
        links = driver.find_elements(By.CSS_SELECTOR, "a.extension")
        check([a.text for a in links] == ["Test clock"], "the extension page lists the fixture")
        not_blank("extensions", driver)
        links[0].click()
        WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "title").text == "Test clock")
        driver.switch_to.frame(driver.find_element(By.ID, "frame"))
        WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.ID, "face"))
        check(driver.find_element(By.ID, "face").text == "Clock face", "the loader opens the extension")
        driver.switch_to.default_content()
        not_blank("loader", driver)

        # The script's report is made once.
        first = fetch(port, "kz/sysinfo.xml?xsl=one.xsl")
        check("<SystemReport>" in first and 'href="one.xsl"' in first, "kz/sysinfo.xml runs the script")
        check(fetch(port, "kz/sysinfo.xml?xsl=two.xsl") == first, "kz/sysinfo.xml serves its first report")
        code = program.stop()
        check(code == 0, f"the program ends on SIGTERM (exit code {code})")
    finally:
        driver.quit()
        if program.process and program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    if shared.failures:
        with open(home + "/program.log", errors="replace") as log:
            print("program output:\n" + log.read()[-6000:])
    print("\n".join(["", "failed:"] + shared.failures) if shared.failures else "all checks passed")
    return 1 if shared.failures else 0


if __name__ == "__main__":
    sys.exit(main())
