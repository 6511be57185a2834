#!/usr/bin/env python3
"""A real browser on the live clocks' page, for the end-to-end test.

usage: browser_clock.py URL MODULE REPORT SCREENSHOT_FOLDER

Opens the page at phone size, reports the clock text of MODULE with the
CLOCK_MONOTONIC time of each reading ("sample <ms> <text>"), takes a phone
screenshot of all clocks and a tablet screenshot of the module's own page,
then says "waiting-restart" and reports when the page shows the connection
lost ("lost <banner text>") and when it is back with the clock moving
("back"). Every line is flushed as it is written."""

import os
import sys
import time
from urllib.parse import quote

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By

url, module, report_path, shots = sys.argv[1:5]
report = open(report_path, "w", buffering=1)


def say(*words):
    print(*words, file=report, flush=True)


def wait_for(condition, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise TimeoutError("gave up waiting")


options = Options()
options.binary_location = "/usr/bin/chromium"
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=390,844", "--hide-scrollbars"):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

try:
    driver.get(url)

    def clock_text():
        # A layout event rebuilds the cards: one found a moment ago may be
        # gone by the time it is read, which is only "not yet".
        try:
            for card in driver.find_elements(By.CSS_SELECTOR, "section.clock"):
                if card.get_attribute("data-name") == module:
                    text = card.find_element(By.CSS_SELECTOR, ".time").text
                    return text if text and not text.startswith("--") else None
        except StaleElementReferenceException:
            pass
        return None

    wait_for(clock_text)

    # The text and the instant it was read, both in the page at once: the
    # page's wall clock, carried over to CLOCK_MONOTONIC by the offset between
    # the two clocks here.
    read_in_page = """
        const card = [...document.querySelectorAll('section.clock')].find(c => c.dataset.name === arguments[0]);
        return [performance.timeOrigin + performance.now(), card ? card.querySelector('.time').textContent : null];"""
    for _ in range(60):
        offset = time.time() * 1000.0 - time.monotonic() * 1000.0
        wall, text = driver.execute_script(read_in_page, module)
        say("sample", "%.3f" % (wall - offset), text)
        time.sleep(0.05)
    driver.save_screenshot(os.path.join(shots, "phone-all-clocks.png"))

    driver.set_window_size(1024, 768)
    driver.get(url.rstrip("/") + "/module/" + quote(module))
    wait_for(clock_text)
    time.sleep(0.5)
    driver.save_screenshot(os.path.join(shots, "tablet-one-clock.png"))

    status = lambda: driver.find_element(By.ID, "status")
    say("waiting-restart")
    wait_for(lambda: status().is_displayed())
    say("lost", status().text)
    wait_for(lambda: not status().is_displayed(), 60.0)
    before = wait_for(clock_text)
    wait_for(lambda: clock_text() not in (None, before))
    say("back")
except Exception as error:  # the test reads the report; a failure must be in it
    say("error", repr(error))
    raise
finally:
    driver.quit()
