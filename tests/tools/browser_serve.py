#!/usr/bin/env python3
"""Results that come home from the web page, end to end, in headless Chromium.

With the shipped default template and a test with sub-scales and typed answers:

- served: the page `quillet-tool serve` serves on 127.0.0.1 is answered (every choice and typed
  text, the names asked for) and finished; the page shows the server's message that the answers
  arrived, and the workbook's new row (read with openpyxl) holds the client, the scores that
  `quillet-tool report` prints for those answers and the options chosen. Finishing again adds no
  row.
- saved: the page `quillet-tool html` writes, opened from disk, is answered and finished; the file
  "Save my answers" downloads is imported with `quillet-tool import` into the same row; importing
  it again is refused as already imported.
- from disk, sent: a page opened from disk whose results address is a `quillet-tool serve` posts
  across origins (the browser asks the server first) and shows the server's message; the row is
  there.

Every server is started here on 127.0.0.1, stopped at the end (killed if it does not stop), and
the browser's only traffic is to it and to files. Exits with 77 (a skipped test for CTest) when
Chromium, its driver, Selenium or openpyxl is missing.
"""

import argparse
import datetime
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "web"))
import browser_pages as pages  # noqa: E402  (skips with 77 without Selenium)
from browser_pages import By, Failure, LB, check, run_tool  # noqa: E402

try:
    import openpyxl
except ImportError as error:
    pages.skip(f"python3-openpyxl is not installed ({error}); scripts/install-deps --ci installs it")

TEST = "qc1"
ARRIVED = "Thank you: your answers have arrived."
CLIENT = "Ann O'Neil \u00e9"  # what answer_everything types into the page's name box
SECONDS = 60  # no server started here outlives this


class Serve:
    """`quillet-tool serve` on 127.0.0.1 with a free port; its first line is the page's address."""

    def __init__(self, tool, test, workbook, env):
        self.out_path = workbook.with_suffix(".out")
        self.out = open(self.out_path, "w+", encoding="utf-8")
        self.process = subprocess.Popen([tool, "serve", str(test), "--workbook", str(workbook), "--bind",
                                         "127.0.0.1", "--port", "0"], stdout=self.out, stderr=subprocess.PIPE,
                                        env=env)
        self.guard = threading.Timer(SECONDS, self.process.kill)
        self.guard.daemon = True
        self.guard.start()
        self.address = ""
        deadline = time.monotonic() + 10
        while not self.address.endswith("\n") and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.05)
            self.address = self.out_path.read_text(encoding="utf-8")
        self.address = self.address.split("\n")[0]
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?access=([A-Za-z0-9]{8,})", self.address)
        if not match:
            self.stop()
            raise Failure(f"serve printed {self.address!r} first")
        self.port, self.code = int(match.group(1)), match.group(2)

    def lines(self):
        """What it printed after the address: one line per submission."""
        return self.out_path.read_text(encoding="utf-8").split("\n")[1:-1]

    def stop(self):
        """Stops it as Ctrl+C would; its exit status and error output."""
        self.guard.cancel()
        if self.process.poll() is None:
            self.process.terminate()
        try:
            _, err = self.process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, err = self.process.communicate()
        self.out.close()
        return self.process.returncode, err.decode("utf-8", "replace")


def answer_page(driver, rng, args, env, name):
    """Answers every question of the page's test as a client does (clicks and typing), finishes,
    and checks the figures shown against the report; returns the answers given and the report."""
    # The browser asks for a favicon.ico of its own accord; the server has none.
    errors = [e for e in pages.script_errors(driver) if "/favicon.ico " not in e]
    check(not errors, f"{name}: script errors on load: {errors}")
    answers, unanswered = pages.answer_everything(driver, rng, False, TEST, leave_out=0)
    given = pages.answer_everything.given
    kinds = {kind for _, kind, _ in given}
    check(not unanswered and {"choice", "short", "long"} <= kinds,
          f"{name}: not every question answered ({unanswered}, kinds {kinds})")
    shown = pages.finish(driver, TEST, [], name)
    shown["flags"] = Path(args.test).read_text(encoding="utf-8")
    report = run_tool(args.tool, ["report", args.test] + answers, env)
    pages.compare_with_report(name, report, shown)
    return given, report


def report_scores(report):
    """The total and the sub-scale scores `quillet-tool report` prints, by column heading."""
    total = re.search(f"{LB}CUMULATIVE SCORE= ([^\r\n]*){LB}", report)
    lines = pages.report_part(report, "SUBSCALE SCORES", LB + LB) or []
    scores = dict(line.rsplit(": ", 1) for line in lines if line)
    check(total and scores, f"the report has no scores:\n{report}")
    scores["Total Score"] = total.group(1)
    return scores


def check_row(name, workbook, given, report, finished):
    """The workbook holds one row, the row of these answers: the client, the date, the report's
    scores and the options chosen."""
    sheet = openpyxl.load_workbook(open(workbook, "rb")).worksheets[0]
    rows = [list(row) for row in sheet.iter_rows(values_only=True)]
    headers = rows[2]
    rows = [row for row in rows[3:] if any(cell is not None for cell in row)]
    check(len(rows) == 1, f"{name}: the workbook holds {len(rows)} rows: {rows}")
    row = dict(zip(headers, rows[0]))
    check(row.get("Client") == CLIENT, f"{name}: client {row.get('Client')!r}")
    day = row.get("Date")
    check(isinstance(day, datetime.datetime) and day.date().isoformat() == finished[:10],
          f"{name}: date {day!r}, finished {finished}")
    scores = report_scores(report)
    for heading, value in scores.items():
        check(heading in row and str(row[heading]) == value,
              f"{name}: {heading} is {row.get(heading)!r} in the workbook, {value} in the report")
    chosen = {q: option for q, kind, option in given if kind == "choice"}
    items = {int(m.group(1)): row[h] for h in headers if h and (m := re.fullmatch(r"Q\.(\d+) ?", h))}
    check(items == chosen, f"{name}: item columns {items}, chosen {chosen}")


def results_of(driver):
    text, offered = pages.saved_file(driver, TEST)
    return json.loads(text), offered


def served(driver, rng, args, env, work):
    workbook = work / "served.exl"
    server = Serve(args.tool, args.test, workbook, env)
    try:
        driver.get(server.address)
        given, report = answer_page(driver, rng, args, env, "served")
        said = pages.sent_text(driver, TEST, "arrived")
        check(said == ARRIVED, f"served: the page says {said!r}")
        results, _ = results_of(driver)
        # Finished again: the page sends nothing new, or the server says it has them already.
        driver.find_element(By.ID, f"{TEST}-finish").click()
        time.sleep(1)
        said = pages.sent_text(driver, TEST, "arrived")
        check(said == ARRIVED or "have arrived already" in said, f"served, again: the page says {said!r}")
    finally:
        status, err = server.stop()
    lines = server.lines()
    check(status == 0 and err.endswith("quillet-tool serve: stopped\n"), f"served: serve ended {status}: {err}")
    check(lines[0].startswith(f"imported {results['submission']}: {CLIENT} ")
          and all(line.startswith(f"refused {results['submission']}: ") for line in lines[1:]),
          f"served: the server printed {lines}")
    check_row("served", workbook, given, report, results["finished"])


def saved(driver, rng, args, env, work, downloads):
    page = work / "saved.html"
    run_tool(args.tool, ["html", args.test, "--template", args.template, "-o", str(page)], env)
    check("[RESULTS URL]" not in page.read_text(encoding="utf-8"), "saved: a placeholder is left in the page")
    driver.get(page.as_uri())
    given, report = answer_page(driver, rng, args, env, "saved")
    check(pages.sent_text(driver, TEST, "x") == "", "saved: a page without a results address says it sent")
    results, offered = results_of(driver)
    driver.find_element(By.ID, f"{TEST}-save").click()
    file = downloads / offered
    deadline = time.monotonic() + 15
    while not (file.exists() and file.stat().st_size) and time.monotonic() < deadline:
        time.sleep(0.1)
    check(file.exists(), f"saved: no {offered!r} among {os.listdir(downloads)}")
    check(json.loads(file.read_text(encoding="utf-8")) == results, "saved: the download is not the page's results")

    workbook = work / "saved.exl"
    command = [args.tool, "import", str(file), "--test", args.test, "--workbook", str(workbook)]
    first = subprocess.run(command, capture_output=True, text=True, env=env)
    check(first.returncode == 0 and first.stdout == f"imported {file}: {CLIENT} {results['finished']}\n",
          f"saved: import ended {first.returncode}: {first.stdout}{first.stderr}")
    check_row("saved", workbook, given, report, results["finished"])
    again = subprocess.run(command, capture_output=True, text=True, env=env)
    check(again.returncode != 0 and again.stdout.startswith(f"refused {file}: ") and "already" in again.stdout,
          f"saved: importing again ended {again.returncode}: {again.stdout}{again.stderr}")
    check_row("saved, again", workbook, given, report, results["finished"])


def from_disk_sent(driver, rng, args, env, work):
    workbook = work / "from disk.exl"
    server = Serve(args.tool, args.test, workbook, env)
    try:
        page = work / "from disk.html"
        address = f"http://127.0.0.1:{server.port}/results?access={server.code}"
        run_tool(args.tool, ["html", args.test, "--template", args.template, "--results-url", address,
                             "-o", str(page)], env)
        driver.get(page.as_uri())
        given, report = answer_page(driver, rng, args, env, "from disk")
        said = pages.sent_text(driver, TEST, "arrived")
        check(said == ARRIVED, f"from disk: the page says {said!r}")
        results, _ = results_of(driver)
        errors = pages.script_errors(driver)
        check(not errors, f"from disk: script errors {errors}")
    finally:
        status, err = server.stop()
    check(status == 0, f"from disk: serve ended {status}: {err}")
    check(server.lines() == [f"imported {results['submission']}: {CLIENT} {results['finished']}"],
          f"from disk: the server printed {server.lines()}")
    check_row("from disk", workbook, given, report, results["finished"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--test", required=True)
    args = parser.parse_args()
    chromium = pages.find_program(["chromium", "chromium-browser", "google-chrome"])
    chromedriver = pages.find_program(["chromedriver"])
    if not chromium or not chromedriver:
        pages.skip("Chromium or its driver is not installed; scripts/install-deps --ci installs them")
    env = dict(os.environ)
    rng = random.Random(20261219)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        downloads = work / "downloads"
        downloads.mkdir()
        driver = pages.make_driver(chromium, chromedriver, work / "profile", downloads=downloads)
        driver.set_page_load_timeout(20)
        driver.set_script_timeout(20)
        try:
            for label, case in (("served page sends its results", lambda: served(driver, rng, args, env, work)),
                                ("saved file imported", lambda: saved(driver, rng, args, env, work, downloads)),
                                ("page from disk sends to serve", lambda: from_disk_sent(driver, rng, args, env,
                                                                                         work))):
                try:
                    case()
                    print(f"ok: {label}")
                except Failure as failure:
                    failures.append(str(failure))
                    print(f"FAIL: {failure}")
                except pages.WebDriverException as error:
                    failures.append(f"{label}: {error.msg}")
                    print(f"FAIL: {label}: {error.msg}")
        finally:
            driver.quit()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
