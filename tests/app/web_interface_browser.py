#!/usr/bin/python3
"""Drives the real program's web interface with headless Chromium.

Usage: web_interface_browser.py PROGRAM OUTPUT_FOLDER (under xvfb-run, so the
program has a display). Starts the program with a data folder of its own,
checks the settings editor, the start page and requests made by another
site, restarts the program once, and writes its screenshots to OUTPUT_FOLDER.
Exits 0 when every check passed; each failed check is printed.
"""
import http.server
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

PROGRAM, OUTPUT = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fetch(port, path, timeout=10):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/{path}", timeout=timeout) as reply:
        return reply.read().decode()


class Program:
    def __init__(self, home, port):
        self.home, self.port, self.process = home, port, None

    def start(self):
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                   PATH=self.home + "/bin:" + os.environ["PATH"])
        self.log = open(self.home + "/program.log", "ab")
        self.process = subprocess.Popen([PROGRAM], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(150):
            try:
                fetch(self.port, "prefs/get?path=overall.httpd.port", timeout=1)
                return True
            except OSError:
                time.sleep(0.2)
        return False

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return self.process.wait()


def not_blank(name, driver):
    path = os.path.join(OUTPUT, name + ".png")
    driver.save_screenshot(path)
    colours = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True).stdout
    check(colours.isdigit() and int(colours) > 2, f"screenshot {name} is not blank ({colours} colours)")


def row(driver, key):
    return driver.find_element(By.CSS_SELECTOR, f'tr[data-key="{key}"]')


def open_editor(driver, port, path):
    driver.get(f"http://127.0.0.1:{port}/prefs/index.htm?path={path}")
    WebDriverWait(driver, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, "tr[data-key]"))


def wait_status(driver, text):
    WebDriverWait(driver, 10).until(lambda d: text in d.find_element(By.ID, "status").text)


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    home = tempfile.mkdtemp(prefix="velq-web-")
    port = free_port()
    os.makedirs(home + "/.config/velquarion")
    os.makedirs(home + "/bin")
    # The desktop's opener, recording what it is asked to open.
    with open(home + "/bin/xdg-open", "w") as opener:
        opener.write(f"#!/bin/sh\necho \"$@\" >> {home}/opened.txt\n")
    os.chmod(home + "/bin/xdg-open", 0o755)
    with open(home + "/.config/velquarion/prefs.xml", "w") as prefs:
        prefs.write(f'<VelquarionPrefs><node key="overall.httpd.port">{port}</node>'
                    '<node key="overall.task.saveQueue">1</node></VelquarionPrefs>')
    program = Program(home, port)
    check(program.start(), "the program serves its web interface")

    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1100,900",
                     "--disable-dev-shm-usage"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        # A subtree's labels, values and choices.
        open_editor(driver, port, "overall.generic")
        check(driver.find_element(By.ID, "title").text == "Generic", "the subtree's label is the title")
        priority = row(driver, "overall.generic.priority")
        check("Process priority" in priority.text, "a setting shows its label")
        check("Automatic lowers it" in priority.text, "a setting shows its description")
        choice = Select(priority.find_element(By.TAG_NAME, "select"))
        check([o.text for o in choice.options][:3] == ["Automatic", "Lowest", "Low"], "an enumeration lists its items")
        check(choice.first_selected_option.text == "Automatic", "the value is shown")
        not_blank("settings", driver)

        # Saved values read back; a value holding markup shows as text.
        choice.select_by_visible_text("High")
        wildcard = row(driver, "overall.generic.wildcard").find_element(By.TAG_NAME, "input")
        wildcard.clear()
        wildcard.send_keys("<b>bold</b><img src=x onerror=alert(1)>")
        driver.find_element(By.ID, "save").click()
        wait_status(driver, "Saved 2 of 2")
        check(fetch(port, "prefs/get?path=overall.generic.priority") == "High", "a saved value reads back")
        open_editor(driver, port, "overall.generic")
        wildcard = row(driver, "overall.generic.wildcard").find_element(By.TAG_NAME, "input")
        check(wildcard.get_attribute("value") == "<b>bold</b><img src=x onerror=alert(1)>", "markup stays a value")
        check(not driver.find_elements(By.CSS_SELECTOR, "#settings b, #settings img"), "markup adds no elements")
        not_blank("markup", driver)

        # Revert restores the default.
        row(driver, "overall.generic.wildcard").find_element(By.CLASS_NAME, "revert").click()
        wait_status(driver, "Reverted overall.generic.wildcard")
        check(fetch(port, "prefs/get?path=overall.generic.wildcard") == "*", "revert restores the default")
        check(row(driver, "overall.generic.wildcard").find_element(By.TAG_NAME, "input").get_attribute("value") == "*",
              "the page shows the default")

        # The start page comes from start.7z.
        driver.get(f"http://127.0.0.1:{port}/start/")
        check(driver.find_element(By.ID, "welcome").text == "Welcome to Velquarion", "start/ renders from start.7z")
        not_blank("start", driver)

        # The home page shows the progress and queues a file.
        driver.get(f"http://127.0.0.1:{port}/")
        WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "progress").text != "-")
        check(driver.find_element(By.ID, "progress").text == "nothing is encoding", "the home page shows the progress")
        driver.find_element(By.ID, "file").send_keys("/media/from the home page.mp4")
        driver.find_element(By.CSS_SELECTOR, "#add button").click()
        WebDriverWait(driver, 10).until(lambda d: d.find_element(By.ID, "added").text)
        check(driver.find_element(By.ID, "added").text == "OK", "the home page queues a file")
        not_blank("home", driver)

        # Another site (another port of this machine) posts a form and loads
        # state-changing addresses as images: nothing changes.
        target = f"http://127.0.0.1:{port}"
        page = f"""<html><body><h1>Elsewhere</h1>
<form id="f" method="POST" action="{target}/prefs/set" enctype="text/plain">
<input name="overall.generic.priority" value="Lowest"></form>
<img src="{target}/prefs/set?overall.generic.priority=Low">
<img src="{target}/queue?action=addfile&file=/tmp/evil.mp4">
<img src="{target}/kz/put?ackbuild=99">
<script>setTimeout(() => document.getElementById("f").submit(), 300);</script></body></html>"""

        class Elsewhere(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.end_headers()
                self.wfile.write(page.encode())

            def log_message(self, *args):
                pass

        other = http.server.HTTPServer(("127.0.0.1", 0), Elsewhere)
        threading.Thread(target=other.serve_forever, daemon=True).start()
        driver.get(f"http://127.0.0.1:{other.server_port}/")
        time.sleep(3)
        not_blank("elsewhere", driver)
        other.shutdown()
        check(fetch(port, "prefs/get?path=overall.generic.priority") == "High", "another site's requests change nothing")
        check(fetch(port, "prefs/get?path=overall.generic.ignoredBuild") in ("", "0"), "another site's image changes nothing")

        # A value survives a restart.
        code = program.stop()
        check(code == 0, f"the program ends on SIGTERM (exit code {code})")
        queue_file = home + "/.config/velquarion/queue.xml"
        queue = open(queue_file).read() if os.path.exists(queue_file) else ""
        check("/media/from the home page.mp4" in queue, "the file queued from the home page is saved")
        check("/tmp/evil.mp4" not in queue, "another site queued nothing")
        check(program.start(), "the program starts again")
        check(fetch(port, "prefs/get?path=overall.generic.priority") == "High", "a saved value survives a restart")

        # A command that opens a dialog is posted: the reply does not wait for it,
        # and the server answers while the dialog is open.
        started = time.monotonic()
        check(fetch(port, "ui?cmd=add_dir") == "OK", "a command that opens a dialog answers OK")
        time.sleep(1)
        check(fetch(port, "prefs/get?path=overall.generic.priority", timeout=5) == "High",
              "the server answers while the dialog is open")
        check(time.monotonic() - started < 8, "no reply waited for the dialog")
        shot = os.path.join(OUTPUT, "dialog.png")
        subprocess.run(["import", "-window", "root", shot], capture_output=True)
        check(os.path.exists(shot), "the display was captured with the dialog open")
    finally:
        driver.quit()
        if program.process and program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    if failures:
        with open(home + "/program.log", errors="replace") as log:
            print("program output:\n" + log.read()[-6000:])
    print("\n".join(["", "failed:"] + failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
