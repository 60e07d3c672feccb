#!/usr/bin/env python3
"""Web pages written by `quillet-tool html` through the default template, in a real browser.

For the sample tests and for generated tests with awkward texts, the page is opened in headless
Chromium: no script error may be logged; every question is answered (a few are left out on
purpose, and the page must name them and ask before it finishes); the total score, the sub-scale
scores and the analysis texts the page shows must equal those of `quillet-tool report` for the
same answers, where the test's report options let the client see them, and the e-mail to the
administrator carries every figure. Further cases: an option without a text, two tests inserted
into one page, analysis texts that hold "<!--<script>", a test without values, report options
that hide the scores, example addresses, the page's language, one top heading, the results in a
live region that takes the focus, and a Windows-1252 page written back as UTF-8.

The results the page writes: the file "Save my answers" downloads (read from the download folder
and through its link) is the results JSON with the answers given, the names asked for and the
test's fingerprint (the SHA-256 of the test as `quillet-tool format` writes it); the e-mail ends in
the same results as a block; a 500-question test's e-mail link stays under 2,000 characters, long
typed answers are left to the file and the page says so; with a results URL the page POSTs the
same JSON (with the access code of its own address) to a small server on 127.0.0.1 started here,
shows its message, and says when the results did not arrive, the download and e-mail still there.

Exits with 77 (a skipped test for CTest) when Chromium, its driver or Selenium is missing.
"""

import argparse
import datetime
import hashlib
import http.server
import json
import os
import re
import socket
import threading
import time
import random
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

SKIP = 77
LB = "\r\n"


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.common.exceptions import WebDriverException
except ImportError as error:
    skip(f"python3-selenium is not installed ({error}); scripts/install-deps --ci installs it")


def find_program(names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


# ---------------------------------------------------------------- test files

REPORT_FLAGS = "[REPORT SUBSCALES]\r\n[REPORT TOTAL SCORE]\r\n[REPORT ANALYSIS]\r\n"


def question_block(text, kind, options=(), subscale=0):
    """A [Q] block: kind 0 (template), 1 (own options), 2 (short), 3 (long)."""
    parts = [f"[Q]{text}"]
    if kind in (2, 3):
        parts.append(f"[QT]{kind}[/QT]")
    for option_text, value in options:
        parts.append(f"[A]{option_text}[V={value}][/A]")
    if subscale:
        parts.append(f"[SS={subscale}]")
    parts.append("[/Q]")
    return "".join(parts)


def test_file(title, questions, subscales=(), totals=(), template=(), intro="", instructions="", done="",
              flags=REPORT_FLAGS):
    """The text of a .qvr file. subscales: (name, [(low, high, text)]); totals: [(low, high, text)]."""
    out = [f"[TITLE]{title}[/TITLE]"]
    if intro:
        out.append(f"[INTRODUCTION]{intro}[/INTRODUCTION]")
    if instructions:
        out.append(f"[INSTRUCTIONS]{instructions}[/INSTRUCTIONS]")
    if done:
        out.append(f"[COMPLETION MESSAGE]{done}[/COMPLETION MESSAGE]")
    if subscales:
        out.append("[SUBSCALES]")
        for name, ranges in subscales:
            out.append(f"[S]{name}" + "".join(f"[SIG]{lo} to {hi}={text}[/SIG]" for lo, hi, text in ranges) + "[/S]")
        out.append("[/SUBSCALES]")
    if totals:
        out.append("[TOTAL]" + "".join(f"[SIG]{lo} to {hi}={text}[/SIG]" for lo, hi, text in totals) + "[/TOTAL]")
    if template:
        out.append("[TEMPLATE]" + "".join(f"[A]{text}[V={value}][/A]" for text, value in template) + "[/TEMPLATE]")
    out.extend(questions)
    out.append(flags)
    return LB.join(out) + LB


def awkward_test():
    # Question texts go into the page as the author wrote them (markup included), so
    # the awkward ones here are those that break a script string, not a page.
    nasty = "It's a \\back\\slash, a \"quote\" and </script> too"
    return test_file(
        "Awkward 'texts' \\ </script> \u00e9\u00e8 \u65e5\u672c",
        [
            question_block("Don't you think \\n is not a line break?", 1,
                           [("Yes, it's", 2), ("No \\ never", -1), ("\u00bfQu\u00e9? \U0001f600", 3)], 1),
            question_block("Two lines:<P>the second one </script>", 0, subscale=2),
            question_block(nasty, 2),
            question_block("Tell me about \u00fcber things<P>in detail", 3),
            question_block("Out of range sub-scale counts in the total only", 1, [("a", 4), ("b", 7)], 9),
            question_block("Left unanswered", 1, [("x", 100), ("y", 200)], 1),
        ],
        subscales=[
            ("Mood's \\ scale", [(-5, 2, "Low 'mood'<P>second line"), (3, 100, "High \\ </script> \u2713")]),
            ("Sleep\u00a0\u00e9", [(0, 0, "nothing"), (0, 10, "overlapping ranges both match"),
                                   (11, 20, "never")]),
        ],
        totals=[(-100, 3, "a total's text </script>"), (4, 1000, "high \\ total"), (0, 1000, "also \u00e9")],
        template=[("Never", 0), ("Sometimes 'often'", 1), ("Always \\", 2)],
        intro="Intro with 'quotes'<P>and lines",
        instructions="",
        done="Thank you \u2764",
    )


def large_test(rng):
    subscale_count = 50
    subscales = []
    for s in range(1, subscale_count + 1):
        ranges = [(lo, lo + 9, f"Sub-scale {s} range {lo}..{lo + 9}: it's \\ fine") for lo in range(-20, 60, 10)]
        subscales.append((f"Scale {s} '{s}'", ranges[:rng.randint(0, 8)]))
    template = [(f"Option {k}", k - 2) for k in range(1, 6)]
    questions = []
    for q in range(1, 501):
        kind = rng.choice([0, 0, 1, 2, 3])
        if kind == 1:
            options = [(f"Own {q}.{a} 'o'", rng.randint(-5, 9)) for a in range(1, rng.randint(2, 10) + 1)]
        else:
            options = []
        questions.append(question_block(f"Question {q}: isn't it \\ \u00e9?", kind, options,
                                        rng.randint(0, subscale_count)))
    totals = [(lo, lo + 199, f"Total {lo}..{lo + 199}") for lo in range(-600, 1400, 200)]
    return test_file("Five hundred questions", questions, subscales, totals, template,
                     instructions="Answer<P>all of them.")


def multiple_choice_test(count):
    """count multiple-choice questions from the template's options, in five sub-scales."""
    questions = [question_block(f"Question {q}?", 0, subscale=1 + q % 5) for q in range(1, count + 1)]
    subscales = [(f"Scale {s}", [(0, 400, f"Scale {s}: within the usual range"), (401, 2000, "high")])
                 for s in range(1, 6)]
    return test_file(f"{count} questions", questions, subscales, [(0, 1000, "usual"), (1001, 3000, "high")],
                     template=[("Never", 0), ("Rarely", 1), ("Sometimes", 2), ("Often", 3), ("Always", 4)],
                     flags=REPORT_FLAGS + "[PROMPT CLIENT NAME]\r\n")


def long_words_test():
    return test_file("Long words", [question_block("Pick", 1, [("a", 1), ("b", 2)], 1),
                                    question_block("Tell us everything", 3),
                                    question_block("And more", 3)],
                     subscales=[("Only", [(0, 9, "any")])], flags=REPORT_FLAGS + "[PROMPT TESTER NAME]\r\n")


class ResultsServer:
    """A results address on 127.0.0.1 for the page: serves the pages it is given, takes POSTs on
    /results (answering ok) and /refuse (answering 422), and records them. It answers at most
    `limit` requests and stops by itself after `seconds`."""

    def __init__(self, pages, limit=40, seconds=120):
        self.pages = pages
        self.received = []
        self.requests = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body, kind):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                server.requests += 1
                page = server.pages.get(urllib.parse.urlsplit(self.path).path)
                if self.path == "/favicon.ico":
                    self.answer(204, b"", "image/x-icon")
                elif page is None:
                    self.answer(404, b"not here", "text/plain")
                else:
                    self.answer(200, page, "text/html; charset=utf-8")

            def do_POST(self):
                length = min(int(self.headers.get("Content-Length", "0")), 1 << 20)
                body = self.rfile.read(length)
                where = urllib.parse.urlsplit(self.path).path
                server.requests += 1
                server.received.append((where, self.headers.get("Content-Type"), body))
                if where == "/refuse":
                    reply = {"ok": False, "message": "These answers are for another test."}
                    status = 422
                else:
                    reply = {"ok": True, "message": f"Thank you: your answers arrived ({len(server.received)})."}
                    status = 200
                self.answer(status, json.dumps(reply).encode(), "application/json")

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.timeout = 0.5
        self.port = self.httpd.server_address[1]
        self.stopped = False
        deadline = time.monotonic() + seconds

        def serve():
            while not self.stopped and self.requests < limit and time.monotonic() < deadline:
                self.httpd.handle_request()
            self.httpd.server_close()

        self.thread = threading.Thread(target=serve, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self):
        self.stopped = True
        self.thread.join(timeout=5)


def closed_port():
    """A port on 127.0.0.1 that nothing listens on."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def sent_text(driver, test, waiting_for):
    """What the page says about sending, once it says more than that it is sending."""
    deadline = time.monotonic() + 15
    while True:
        text = driver.execute_script("var e = document.getElementById(arguments[0] + '-sent');"
                                     "return e.hidden ? '' : e.textContent;", test)
        if waiting_for in text or time.monotonic() > deadline:
            return text
        time.sleep(0.1)


def text_only_test():
    return test_file("Only words", [question_block("Your name?", 2), question_block("Your story?", 3)])


def without_values_test():
    # Nothing can be scored, yet the report prints the ranges that 0 falls in.
    return test_file("Words with ranges", [question_block("Your name?", 2), question_block("Your story?", 3)],
                     subscales=[("Mood", [(0, 0, "mood: nothing scored"), (1, 9, "never")])],
                     totals=[(0, 0, "nothing scored"), (1, 5, "never")])


def blank_option_test():
    return test_file("Blank options", [
        question_block("Pick one", 1, [("First", 1), ("", 5), ("Third", 3)], 1),
        question_block("From the template", 0, subscale=1),
    ], subscales=[("Only", [(0, 100, "any")])], totals=[(0, 100, "any total")],
        template=[("", 7), ("Template yes", 2)])


def comment_text_test():
    # Titles, question and option texts are markup as the author wrote it; these texts go only into
    # the script's strings.
    return test_file("Comment texts", [
        question_block("Pick one", 1, [("a", 1), ("b", 2)], 1),
        question_block("Say something", 2),
    ], subscales=[("Sc <!--<script>", [(0, 9, "sub <!--<script> text")])],
        totals=[(0, 9, "<!--<script> total"), (0, 9, "after </script> and <SCRIPT>")])


def hidden_scores_test():
    # The client is shown neither scores nor interpretations.
    return test_file("Hidden scores", [
        question_block("How are you?", 1, [("Well", 1), ("Not well", 9)], 1),
    ], subscales=[("Health", [(0, 4, "fine"), (5, 9, "worth discussing with a health professional")])],
        totals=[(5, 9, "worth discussing with a health professional"), (0, 4, "fine overall")],
        flags="[REPORT TITLE]\r\n")


USER_PAGE = ("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n"
             "<title>My practice</title>\r\n</head>\r\n<body>\r\n<h1>Welcome to my practice</h1>\r\n"
             "<p>Please take the test below.</p>\r\n</body>\r\n</html>\r\n")


# ---------------------------------------------------------------- running


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_tool(tool, args, env):
    result = subprocess.run([tool] + args, capture_output=True, env=env)
    if result.returncode != 0:
        raise Failure(f"quillet-tool {' '.join(args[:2])} failed ({result.returncode}): "
                      f"{result.stderr.decode('utf-8', 'replace')}")
    return result.stdout.decode("utf-8")


def make_driver(chromium, chromedriver, profile, mobile=False, downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if mobile:
        options.add_experimental_option("mobileEmulation",
                                        {"deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2}})
    else:
        options.add_argument("--window-size=1100,900")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": str(downloads), "eventsEnabled": False})
    return driver


def script_errors(driver, network=True):
    """The errors logged; without network=True, a failed request (a server that is down) is none."""
    return [entry["message"] for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"
            and (network or entry.get("source") != "network")]


def test_ids(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('.qc-test')).map(function (t) { return t.id; });")


def questions_of(driver, test):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#' + arguments[0] + ' .qc-question')).map(function (b) {"
        " return [Number(b.getAttribute('data-question')), b.getAttribute('data-kind'),"
        " Array.from(b.querySelectorAll('input[type=radio]')).map(function (r) {"
        "   return Number(r.getAttribute('data-option')); })]; });", test)


def answer_everything(driver, rng, by_script, test, leave_out=0.08):
    """Answers the questions of one test; returns the --answer arguments for the report and the
    questions left unanswered."""
    answers = []
    chosen = []  # [question, radio index (0-based) or text, kind]
    given = []  # (question, kind, option number or text)
    unanswered = []
    for q, kind, options in questions_of(driver, test):
        if rng.random() < leave_out or (kind == "choice" and not options):
            unanswered.append(q)
            continue
        if kind == "choice":
            index = rng.randrange(len(options))
            chosen.append([q, index, kind])
            given.append((q, kind, options[index]))
            answers.append(f"--answer={q}={options[index]}")
        else:
            text = rng.choice(["plain", "it's \\ fine", "\u00fcber \U0001f600", "two\nlines", " "])
            if kind == "short":
                text = text.replace("\n", " ")
            chosen.append([q, text, kind])
            given.append((q, kind, text))
            answers.append(f"--answer={q}={text}")
    for who, value in (("client", "Ann O'Neil \u00e9"), ("tester", "Dr \\ Jones")):
        if driver.execute_script("return !!document.getElementById(arguments[0])", f"{test}-{who}"):
            box = driver.find_element(By.ID, f"{test}-{who}")
            box.clear()
            box.send_keys(value)
    if by_script:
        driver.execute_script(
            "var id = arguments[0]; arguments[1].forEach(function (c) {"
            " var block = document.getElementById(id + '-question-' + c[0]);"
            " if (c[2] === 'choice') { block.querySelectorAll('input[type=radio]')[c[1]].click(); }"
            " else { block.querySelector('input, textarea').value = c[1]; } });",
            test, chosen)
    else:
        for q, value, kind in chosen:
            block = driver.find_element(By.ID, f"{test}-question-{q}")
            if kind == "choice":
                block.find_elements(By.CSS_SELECTOR, "input[type=radio]")[value].click()
            else:
                block.find_element(By.CSS_SELECTOR, "input, textarea").send_keys(value)
    answer_everything.given = given
    return answers, unanswered


def shown_results(driver, test):
    return driver.execute_script(
        "var id = arguments[0];"
        "function el(name) { return document.getElementById(id + '-' + name); }"
        "function visible(e) { return !!e && e.offsetParent !== null; }"
        "var mail = el('mail'), next = el('next'), results = el('results');"
        "return { total: el('total').textContent, totalShown: visible(el('total-line')),"
        " resultsShown: visible(el('results-body')),"
        " promptShown: visible(el('prompt')), prompt: el('prompt-text').textContent,"
        " subscales: Array.from(el('subscale-scores').querySelectorAll('tr')).map("
        "   function (r) { return [r.cells[0].textContent, r.cells[1].textContent]; }),"
        " subscalesShown: visible(el('subscale-scores')),"
        " subscaleItems: Array.from(el('subscale-analysis').children).map(function (e) { return e.textContent; }),"
        " totalItems: Array.from(el('total-analysis').children).map(function (e) { return e.textContent; }),"
        " mailPresent: !!mail, nextPresent: !!next,"
        " mail: visible(mail) ? mail.href : '', next: visible(next) ? next.href : '',"
        " live: results.getAttribute('aria-live') + '/' + results.getAttribute('role'),"
        " resultsInLive: results.contains(el('results-body')),"
        " focus: document.activeElement ? document.activeElement.id : '',"
        " hiddenTexts: ['introduction', 'instructions', 'completion'].filter("
        "   function (n) { return el(n).hidden; }),"
        " styled: !!document.getElementById('qc-style') };", test)


def report_part(report, heading, ending):
    """The lines of a report section after its heading, up to its empty line; None when absent."""
    at = report.find(f"{LB}{heading}{LB}")
    if at < 0:
        return None
    rest = report[at + len(heading) + 2 * len(LB):]
    return rest[:rest.find(ending)].split(LB) if rest.find(ending) >= 0 else rest.split(LB)


def compare_with_report(name, report, shown):
    """The figures the page shows to the client are the report's, and only those it reports."""
    check(shown["resultsShown"], f"{name}: the results are not shown after Finish")
    check(shown["totalShown"] == (f"{LB}CUMULATIVE SCORE= " in report),
          f"{name}: total shown = {shown['totalShown']}, the report's options say otherwise")
    if shown["totalShown"]:
        check(f"{LB}CUMULATIVE SCORE= {shown['total']}{LB}" in report,
              f"{name}: the page's total {shown['total']} is not the report's")
    scores = report_part(report, "SUBSCALE SCORES", LB + LB)
    if scores is None:
        check(not shown["subscalesShown"], f"{name}: sub-scale scores shown that the report does not print")
    else:
        fragment = f"{LB}SUBSCALE SCORES{LB}" + "".join(f"{n}: {v}{LB}" for n, v in shown["subscales"])
        check(shown["subscalesShown"] and fragment in report,
              f"{name}: sub-scale scores differ from the report:\n{shown['subscales']}")
    analysis_reported = f"{LB}ANALYSIS OF SUBSCALES:{LB}" in report
    if analysis_reported:
        items = shown["subscaleItems"]
        fragment = f"{LB}ANALYSIS OF SUBSCALES:{LB}" + (
            "".join(item + LB for item in items) + LB if items else "none" + LB + LB)
        at = report.find(f"{LB}ANALYSIS OF SUBSCALES:{LB}")
        check(report[at:].startswith(fragment),
              f"{name}: sub-scale analysis differs from the report:\npage {items!r}\nreport {report[at:]!r}")
    else:
        check(not shown["subscaleItems"], f"{name}: sub-scale analysis shown that the report does not print")
    totals = shown["totalItems"]
    if f"{LB}ANALYSIS OF TOTAL SCORE:{LB}" in report and "[REPORT ANALYSIS]" in shown["flags"]:
        fragment = f"{LB}ANALYSIS OF TOTAL SCORE:{LB}" + (
            "".join(t + LB for t in totals) + LB + LB if totals else "none" + LB + LB)
        check(report.endswith(fragment), f"{name}: total analysis differs:\npage {totals!r}\nreport "
                                         f"{report[report.find('ANALYSIS OF TOTAL'):]!r}")
    else:
        check(not totals, f"{name}: the page shows total analysis the test does not let the client see")


SHORTENED = "Some figures are left out to keep this message short"
TEXTS_LEFT_OUT = "The typed answers are too long for this message"
BEGIN = "-----BEGIN QUILLET RESULTS-----"
END = "-----END QUILLET RESULTS-----"


def mail_body(name, shown):
    mail = urllib.parse.urlsplit(shown["mail"])
    check(mail.scheme == "mailto" and mail.path == "admin@example.org", f"{name}: e-mail link {shown['mail'][:80]!r}")
    check(len(shown["mail"]) < 2000, f"{name}: the e-mail link has {len(shown['mail'])} characters")
    return urllib.parse.parse_qs(mail.query)["body"][0]


def mail_block(name, body):
    """The results block that ends the mail, as the importer reads it: line breaks inside dropped."""
    check(body.count(BEGIN) == 1 and body.endswith(END), f"{name}: the mail does not end in one results block")
    inner = body[body.index(BEGIN) + len(BEGIN):body.index(END)]
    return json.loads(inner.replace("\r", "").replace("\n", ""))


def mail_figures(name, shown, full_report):
    """The e-mail to the administrator holds every figure of the report with every option, or, when
    they do not all fit in a link, the total and the sub-scale scores in its results block."""
    body = mail_body(name, shown)
    at = full_report.find(f"{LB}CUMULATIVE SCORE= ")
    total = full_report[at + len(LB) + len("CUMULATIVE SCORE= "):].split(LB)[0]
    check(f"Total score: {total}" in body, f"{name}: the e-mail does not carry the total score {total}")
    block = mail_block(name, body)
    scores = [line.rsplit(": ", 1)[1] for line in report_part(full_report, "SUBSCALE SCORES", LB + LB) or [] if line]
    check([str(v) for v in block["scores"]["subscales"]] == scores and str(block["scores"]["total"]) == total,
          f"{name}: the results block's scores {block['scores']} are not the report's")
    if SHORTENED in body:
        return body
    for heading in ("SUBSCALE SCORES", "ANALYSIS OF SUBSCALES:", "ANALYSIS OF TOTAL SCORE:"):
        lines = report_part(full_report, heading, LB + LB) or []
        for line in lines:
            if line and line != "none":
                check(line in body, f"{name}: the e-mail lacks {line!r}")
    return body


UUID4 = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
OFFSET_TIME = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
FINGERPRINTS = {}


def fingerprint(args, env, path):
    """The test's identity: "sha256:" and the SHA-256 of the test as the editor saves it."""
    if path not in FINGERPRINTS:
        saved = path.with_name(path.stem + " (saved).qvr")
        run_tool(args.tool, ["format", str(path), "-o", str(saved)], env)
        FINGERPRINTS[path] = "sha256:" + hashlib.sha256(saved.read_bytes()).hexdigest()
    return FINGERPRINTS[path]


def saved_file(driver, test):
    """The text of the file "Save my answers" offers, read through its link, and the offered name."""
    text = driver.execute_async_script(
        "var done = arguments[arguments.length - 1], link = document.getElementById(arguments[0] + '-save');"
        "fetch(link.href).then(function (r) { return r.text(); }).then(done, function (e) { done('ERROR ' + e); });",
        test)
    return text, driver.execute_script(
        "return document.getElementById(arguments[0] + '-save').getAttribute('download')", test)


def check_results(name, results, given, count, path, args, env):
    """The results JSON holds the answers given, the names the test asks for and its identity."""
    test_text = path.read_text(encoding="utf-8")
    check(results.get("format") == "quillet-results" and results.get("version") == 1,
          f"{name}: results format {results.get('format')!r} {results.get('version')!r}")
    check(UUID4.match(results.get("submission", "")), f"{name}: submission id {results.get('submission')!r}")
    check(results["test"]["fingerprint"] == fingerprint(args, env, path),
          f"{name}: fingerprint {results['test']['fingerprint']} is not the test's")
    check(OFFSET_TIME.match(results.get("finished", "")), f"{name}: finished {results.get('finished')!r}")
    finished = datetime.datetime.fromisoformat(results["finished"])
    age = abs((datetime.datetime.now(datetime.timezone.utc) - finished).total_seconds())
    check(age < 600, f"{name}: finished {results['finished']} is not now")
    choices = ["0"] * count
    texts = {}
    for q, kind, value in given:
        if kind == "choice":
            choices[q - 1] = "0123456789abcdefghijklmnopqrstuvwxyz"[value]
        elif value != "":
            texts[str(q)] = value
    check(results["choices"] == "".join(choices), f"{name}: choices {results['choices']!r}, given {''.join(choices)!r}")
    check(results.get("texts", {}) == texts, f"{name}: texts {results.get('texts')!r}, given {texts!r}")
    for who, tag, value in (("client", "[PROMPT CLIENT NAME]", "Ann O'Neil \u00e9"),
                            ("tester", "[PROMPT TESTER NAME]", "Dr \\ Jones")):
        if tag in test_text:
            check(results.get(who) == value, f"{name}: {who} {results.get(who)!r}")
        else:
            check(who not in results, f"{name}: a {who} name the test does not ask for")
    check("access" not in results, f"{name}: an access code in a file")


def check_delivery(name, driver, test, given, path, args, env, shown):
    """The saved file and the mail's block: the same results."""
    text, offered = saved_file(driver, test)
    check("\n" not in text and "\r" not in text, f"{name}: the results file is not one line")
    results = saved = json.loads(text)
    count = driver.execute_script("return window.QuilletTests[arguments[0]].questionTexts.length", test)
    check_results(name, results, given, count, path, args, env)
    title = driver.execute_script("return document.getElementById(arguments[0] + '-title').textContent.trim()", test)
    expected_name = title + (" " + results["client"] if "client" in results else "") + " results.json"
    expected_name = re.sub(r"\s+", " ", re.sub(r'[\\/:*?"<>|\x00-\x1f\x7f]+', "_", expected_name))
    check(offered == expected_name, f"{name}: the file is offered as {offered!r}")
    if shown["mail"]:
        body = mail_body(name, shown)
        block = mail_block(name, body)
        note = driver.execute_script("var n = document.getElementById(arguments[0] + '-mail-note');"
                                     "return n.hidden ? '' : n.textContent;", test)
        if TEXTS_LEFT_OUT in body:
            check("texts" in results and "texts" not in block, f"{name}: a note on typed answers without any")
            check("too long for the e-mail" in note, f"{name}: the page does not say the typed answers are left out")
            results = {k: v for k, v in results.items() if k != "texts"}
        else:
            check(note == "", f"{name}: a note {note!r} though the mail holds everything")
        check(block == results, f"{name}: the mail's block differs from the file:\n{block}\n{results}")
    return saved


def finish(driver, test, unanswered, name):
    """Presses Finish; when questions were left out, the page must name them and ask first."""
    driver.find_element(By.ID, f"{test}-finish").click()
    errors = script_errors(driver, network=False)
    check(not errors, f"{name}: script errors on Finish: {errors}")
    if unanswered:
        shown = shown_results(driver, test)
        check(shown["promptShown"] and not shown["resultsShown"],
              f"{name}: Finish with questions left out shows a verdict at once")
        named = [int(n) for n in driver.execute_script(
            "return Array.from(document.getElementById(arguments[0] + '-prompt-text').querySelectorAll('a'))"
            ".map(function (a) { return a.textContent; });", test)]
        check(named == unanswered, f"{name}: the page names {named}, left out were {unanswered}")
        check(shown["focus"] == f"{test}-prompt-text", f"{name}: the question does not take the focus")
        # "Answer them" goes to the first one and finishes nothing.
        driver.find_element(By.ID, f"{test}-answer").click()
        focus_question = driver.execute_script(
            "var e = document.activeElement; var b = e && e.closest('.qc-question');"
            " return b ? Number(b.getAttribute('data-question')) : 0;")
        check(focus_question == unanswered[0] or not driver.execute_script(
            "return !!document.querySelector('#' + arguments[0] + '-question-' + arguments[1] + ' input, #'"
            " + arguments[0] + '-question-' + arguments[1] + ' textarea');", test, unanswered[0]),
            f"{name}: Answer them leaves the focus on question {focus_question}")
        check(not shown_results(driver, test)["resultsShown"], f"{name}: Answer them showed results")
        driver.find_element(By.ID, f"{test}-finish").click()
        driver.find_element(By.ID, f"{test}-finish-anyway").click()
    shown = shown_results(driver, test)
    check(shown["live"] == "polite/status" and shown["resultsInLive"], f"{name}: results live region {shown['live']}")
    check(shown["focus"] == f"{test}-results-heading", f"{name}: the focus is on {shown['focus']!r} after Finish")
    return shown


def with_all_flags(path, work):
    copy = work / (path.stem + " (all options).qvr")
    copy.write_bytes(path.read_bytes() + REPORT_FLAGS.encode())
    return copy


def run_page(args, env, work, name, path, insert=None, page=None, place=("--before", "</body>"), extra=()):
    """Writes the page for one test; returns its path."""
    page = page or work / f"{name}.html"
    html_args = ["html", str(path), "--template", args.template, "--email", "admin@example.org",
                 "--next-page", "https://example.org/next", "--lang", "de-CH", "-o", str(page)] + list(extra)
    if insert:
        html_args += ["--insert-into", str(insert)] + list(place)
    run_tool(args.tool, html_args, env)
    return page


def check_test(driver, args, env, rng, work, name, path, test, by_script=False, leave_out=0.08):
    before = shown_results(driver, test)
    check(before["styled"], f"{name}: the page's script did not run")
    check(not before["resultsShown"] and not before["promptShown"], f"{name}: results shown before Finish")
    answers, unanswered = answer_everything(driver, rng, by_script, test, leave_out)
    given = answer_everything.given
    shown = finish(driver, test, unanswered, name)
    shown["flags"] = path.read_text(encoding="utf-8")  # the test's report options, as its file holds them
    report = run_tool(args.tool, ["report", str(path)] + answers, env)
    compare_with_report(name, report, shown)
    full = run_tool(args.tool, ["report", str(with_all_flags(path, work))] + answers, env)
    mail_figures(name, shown, full)
    check(shown["next"] == "https://example.org/next", f"{name}: next link {shown['next']!r}")
    shown["results"] = check_delivery(name, driver, test, given, path, args, env, shown)
    return shown, answers


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--screenshots", help="folder for screenshots of the pages, to look at")
    args = parser.parse_args()

    chromium = find_program(["chromium", "chromium-browser", "google-chrome"])
    chromedriver = find_program(["chromedriver"])
    if not chromium or not chromedriver:
        skip("Chromium or its driver is not installed; scripts/install-deps --ci installs them")

    rng = random.Random(20261218)
    work = Path(tempfile.mkdtemp(prefix="quillet-web-"))
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = str(work / "config")
    failures = []

    def case(label, body):
        try:
            body()
            print(f"ok: {label}")
        except Failure as failure:
            failures.append(str(failure))
            print(f"FAIL: {failure}")
        except WebDriverException as error:
            failures.append(f"{label}: {error.msg}")
            print(f"FAIL: {label}: {error.msg}")

    try:
        tests = []
        for sample in sorted(Path(args.samples).glob("*.qvr")):
            copy = work / sample.name
            copy.write_bytes(sample.read_bytes() + REPORT_FLAGS.encode())
            tests.append((sample.stem, copy))
        generated = {"awkward": awkward_test(), "large": large_test(rng), "text only": text_only_test(),
                     "without values": without_values_test(), "blank option": blank_option_test(),
                     "comment text": comment_text_test(), "hidden scores": hidden_scores_test(),
                     "500 questions": multiple_choice_test(500), "long words": long_words_test()}
        paths = {}
        for name, text in generated.items():
            path = work / f"{name}.qvr"
            path.write_text(text, encoding="utf-8", newline="")
            paths[name] = path
            tests.append((name, path))
        (work / "mine.html").write_text(USER_PAGE, encoding="cp1252", newline="")

        downloads = work / "downloads"
        downloads.mkdir()
        driver = make_driver(chromium, chromedriver, work / "profile", downloads=downloads)
        try:
            for name, path in tests:
                if name == "long words":
                    continue
                def one(name=name, path=path):
                    page = run_page(args, env, work, name, path)
                    driver.get(page.as_uri())
                    errors = script_errors(driver)
                    check(not errors, f"{name}: script errors on load: {errors}")
                    check(test_ids(driver) == ["qc1"], f"{name}: tests on the page {test_ids(driver)}")
                    check(driver.execute_script("return document.documentElement.lang") == "de-CH",
                          f"{name}: the page's language")
                    check(driver.execute_script("return document.querySelectorAll('h1').length") == 1,
                          f"{name}: the page has not exactly one h1")
                    check(driver.find_element(By.TAG_NAME, "h1").get_attribute("id") == "qc1-title",
                          f"{name}: the h1 is not the title")
                    shown, _ = check_test(driver, args, env, rng, work, name, path, "qc1",
                                          name in ("large", "500 questions"))
                    if name == "500 questions":
                        check(len(shown["results"]["choices"]) == 500, f"{name}: {len(shown['results']['choices'])} choices")
                    if name == "Sleep Habits":
                        # The download itself, as the browser saves it.
                        driver.find_element(By.ID, "qc1-save").click()
                        offered = saved_file(driver, "qc1")[1]
                        deadline = time.monotonic() + 15
                        while not (downloads / offered).exists() and time.monotonic() < deadline:
                            time.sleep(0.1)
                        check((downloads / offered).exists(), f"{name}: no {offered!r} among {os.listdir(downloads)}")
                        check(json.loads((downloads / offered).read_text(encoding="utf-8")) == shown["results"],
                              f"{name}: the downloaded file is not the results")
                    if name == "awkward":
                        # The test has no instructions: the placeholder is hidden.
                        check(shown["hiddenTexts"] == ["instructions"], f"{name}: hidden texts {shown['hiddenTexts']}")
                        title = driver.execute_script("return document.getElementById('qc1-title').textContent")
                        check("\u65e5\u672c" in title and "'texts' \\" in title, f"{name}: the title reads {title!r}")
                    if name == "blank option":
                        options = {q: o for q, _, o in questions_of(driver, "qc1")}
                        check(options == {1: [1, 3], 2: [2]}, f"{name}: options offered {options}")
                    if name == "comment text":
                        check(shown["totalItems"] == ["<!--<script> total", "after </script> and <SCRIPT>"]
                              and shown["subscaleItems"] == ["Sc <!--<script> = sub <!--<script> text"],
                              f"{name}: analysis shown {shown['totalItems']} {shown['subscaleItems']}")
                    if name == "without values":
                        check(shown["totalItems"] == ["nothing scored"] and shown["totalShown"]
                              and shown["subscaleItems"] == ["Mood = mood: nothing scored"],
                              f"{name}: a test without values shows {shown['totalItems']}")
                    if name == "hidden scores":
                        check(not shown["totalShown"] and not shown["subscalesShown"]
                              and not shown["totalItems"] and not shown["subscaleItems"],
                              f"{name}: the client sees figures the test does not report: {shown}")
                        visible = driver.find_element(By.ID, "qc1").text
                        check("health professional" not in visible, f"{name}: the interpretation is visible")
                        check("Thank you for your answers." in visible, f"{name}: nothing says the test is done")
                    else:
                        check("Thank you for your answers." not in driver.find_element(By.ID, "qc1").text,
                              f"{name}: the thanks stand in for results that are shown")
                    if args.screenshots:
                        Path(args.screenshots).mkdir(parents=True, exist_ok=True)
                        driver.save_screenshot(str(Path(args.screenshots) / f"{name}.png"))
                case(name, one)

            def inserted():
                # Two tests into one Windows-1252 page of the user's own.
                page = work / "two tests.html"
                run_page(args, env, work, "awkward 1", paths["awkward"], insert=work / "mine.html",
                         page=page)
                run_page(args, env, work, "blank 2", paths["blank option"], insert=page, page=page)
                written = page.read_bytes()
                check(written.startswith(b"\xef\xbb\xbf") and b'<meta charset="utf-8">' in written
                      and b"windows-1252" not in written, "inserted: the page's declared encoding is not UTF-8")
                driver.get(page.as_uri())
                check(not script_errors(driver), f"inserted: script errors on load: {script_errors(driver)}")
                check(test_ids(driver) == ["qc1", "qc2"], f"inserted: tests on the page {test_ids(driver)}")
                check(driver.execute_script("return document.characterSet") == "UTF-8", "inserted: character set")
                check(driver.execute_script("return document.documentElement.lang") == "en",
                      "inserted: the host page's language is gone")
                h1 = driver.execute_script("return Array.from(document.querySelectorAll('h1')).map("
                                           "function (h) { return h.textContent; });")
                check(h1 == ["Welcome to my practice"], f"inserted: top headings {h1}")
                ids = driver.execute_script("var seen = {}, twice = [];"
                                            "document.querySelectorAll('[id]').forEach(function (e) {"
                                            " if (seen[e.id]) { twice.push(e.id); } seen[e.id] = true; });"
                                            "return twice;")
                check(not ids, f"inserted: ids used twice {ids[:5]}")
                # An answer in the second test leaves the first one's alone.
                driver.execute_script("document.querySelector('#qc1-question-1 input[type=radio]').click();")
                driver.execute_script("document.querySelector('#qc2-question-1 input[type=radio]').click();")
                check(driver.execute_script("return document.querySelector('#qc1-question-1 input:checked') !== null"),
                      "inserted: an answer in test 2 cleared test 1's")
                driver.execute_script("document.querySelectorAll('#qc1 input[type=radio]:checked').forEach("
                                      "function (r) { r.checked = false; });"
                                      "document.querySelectorAll('#qc2 input[type=radio]:checked').forEach("
                                      "function (r) { r.checked = false; });")
                check_test(driver, args, env, rng, work, "inserted, test 2", paths["blank option"], "qc2",
                                       leave_out=0)
                check(not shown_results(driver, "qc1")["resultsShown"], "inserted: test 2's Finish finished test 1")
                check_test(driver, args, env, rng, work, "inserted, test 1", paths["awkward"], "qc1")
                check(driver.execute_script("return Object.keys(window.QuilletTests).sort()") == ["qc1", "qc2"],
                      "inserted: one script object per test")
                if args.screenshots:
                    driver.save_screenshot(str(Path(args.screenshots) / "two tests.png"))
            case("two tests inserted into one page", inserted)

            def above_the_page_heading():
                page = work / "above.html"
                run_page(args, env, work, "above", paths["blank option"], insert=work / "mine.html", page=page,
                         place=("--after", "<body>"))
                driver.get(page.as_uri())
                h1 = driver.execute_script("return Array.from(document.querySelectorAll('h1')).map("
                                           "function (h) { return h.textContent; });")
                check(h1 == ["Welcome to my practice"], f"above the page's heading: top headings {h1}")
                check(driver.execute_script("return document.getElementById('qc1-title').tagName") == "H2",
                      "above the page's heading: the title is not one level down")
                check_test(driver, args, env, rng, work, "above the page's heading", paths["blank option"], "qc1")
            case("a test above the page's own heading", above_the_page_heading)

            def placeholders():
                page = work / "placeholders.html"
                run_tool(args.tool, ["html", str(paths["blank option"]), "--template", args.template, "--email",
                                     "administrator@example.org", "--next-page", "https://www.example.org/",
                                     "-o", str(page)], env)
                driver.get(page.as_uri())
                shown = shown_results(driver, "qc1")
                check(not shown["mailPresent"] and not shown["nextPresent"],
                      "placeholders: the example addresses give links")
                answer_everything(driver, rng, True, "qc1", leave_out=0)
                shown = finish(driver, "qc1", [], "placeholders")
                check(not shown["mailPresent"] and not shown["nextPresent"], "placeholders: links after Finish")
            case("example addresses give no links", placeholders)

            def fingerprint_stays():
                # The test saved again unchanged keeps its fingerprint; a changed one does not.
                saved = work / "Sleep Habits (saved).qvr"
                fingerprint(args, env, work / "Sleep Habits.qvr")
                again = work / "saved again.qvr"
                run_tool(args.tool, ["format", str(saved), "-o", str(again)], env)
                check(again.read_bytes() == saved.read_bytes(), "fingerprint: saving again changes the file")
                prints = []
                for source in (work / "Sleep Habits.qvr", again):
                    page = run_page(args, env, work, "fingerprint", source)
                    driver.get(page.as_uri())
                    prints.append(driver.execute_script("return window.QuilletTests.qc1.fingerprint"))
                changed = work / "changed.qvr"
                changed.write_bytes(saved.read_bytes().replace(b"[TITLE]Sleep Habits", b"[TITLE]Sleep habits"))
                page = run_page(args, env, work, "fingerprint", changed)
                driver.get(page.as_uri())
                prints.append(driver.execute_script("return window.QuilletTests.qc1.fingerprint"))
                expected = fingerprint(args, env, work / "Sleep Habits.qvr")
                check(prints[:2] == [expected, expected] and prints[2] != expected and prints[2].startswith("sha256:"),
                      f"fingerprint: {prints}, expected {expected}")
            case("the fingerprint stays when the test is saved again", fingerprint_stays)

            def long_words():
                # Typed answers too long for a mail link are left to the file, and the page says so.
                path = paths["long words"]
                page = run_page(args, env, work, "long words", path)
                driver.get(page.as_uri())
                story = "It began on a Monday, it's true \\ \u00e9. " * 60
                driver.find_element(By.CSS_SELECTOR, "#qc1-question-1 input[type=radio]").click()
                driver.execute_script("document.getElementById('qc1-q2').value = arguments[0];"
                                      "document.getElementById('qc1-q3').value = 'short\\nlines';", story)
                driver.find_element(By.ID, "qc1-finish").click()
                check(driver.execute_script("return document.activeElement.id") == "qc1-tester"
                      and "tester's name" in driver.find_element(By.ID, "qc1-name-note").text,
                      "long words: Finish without the tester's name")
                driver.find_element(By.ID, "qc1-tester").send_keys("Dr \\ Jones")
                shown = finish(driver, "qc1", [], "long words")
                body = mail_body("long words", shown)
                check(TEXTS_LEFT_OUT in body, "long words: the mail does not say the typed answers are left out")
                results = check_delivery("long words", driver, "qc1", [(1, "choice", 1), (2, "long", story),
                                                                      (3, "long", "short\nlines")],
                                         path, args, env, shown)
                check(results["texts"] == {"2": story, "3": "short\nlines"}, "long words: the file lacks the texts")
            case("typed answers too long for the mail", long_words)

            def results_address():
                server = ResultsServer({})
                try:
                    sample = work / "Sleep Habits.qvr"
                    page = run_page(args, env, work, "served", sample, extra=["--results-url", server.url("/results")])
                    server.pages["/page.html"] = page.read_bytes()
                    driver.get(server.url("/page.html?access=k3J9xQ2m"))
                    shown, _ = check_test(driver, args, env, rng, work, "served", sample, "qc1")
                    said = sent_text(driver, "qc1", "arrived")
                    check(said == "Thank you: your answers arrived (1).", f"served: the page says {said!r}")
                    check(len(server.received) == 1, f"served: {len(server.received)} POSTs")
                    where, kind, body = server.received[0]
                    check(where == "/results" and kind == "application/json", f"served: POST to {where} as {kind}")
                    check(json.loads(body) == dict(shown["results"], access="k3J9xQ2m"),
                          f"served: the POST is not the results file with the access code: {body[:200]!r}")
                    # The same answers finished again have arrived already: not sent twice, same submission.
                    driver.find_element(By.ID, "qc1-finish").click()
                    time.sleep(0.5)
                    check(len(server.received) == 1, "served: the same answers sent again")
                    check(json.loads(saved_file(driver, "qc1")[0])["submission"] == shown["results"]["submission"],
                          "served: the same answers got a new submission id")

                    # A refusal is shown with the server's message; saving and mail stay.
                    page = run_page(args, env, work, "refused", sample, extra=["--results-url", server.url("/refuse")])
                    server.pages["/refused.html"] = page.read_bytes()
                    driver.get(server.url("/refused.html"))
                    answer_everything(driver, rng, True, "qc1", leave_out=0)
                    finish(driver, "qc1", [], "refused")
                    said = sent_text(driver, "qc1", "not accepted")
                    check(said.startswith("Your answers were not accepted: These answers are for another test.")
                          and "Save my answers" in said, f"refused: the page says {said!r}")
                    check("access" not in json.loads(server.received[-1][2]), "refused: an access code from nowhere")

                    # Two tests on one page: each sends its own results.
                    both = work / "two served.html"
                    run_page(args, env, work, "two 1", sample, insert=work / "mine.html", page=both,
                             extra=["--results-url", server.url("/results")])
                    run_page(args, env, work, "two 2", paths["blank option"], insert=both, page=both,
                             extra=["--results-url", server.url("/results")])
                    server.pages["/both.html"] = both.read_bytes()
                    driver.get(server.url("/both.html?access=two"))
                    before = len(server.received)
                    first, _ = check_test(driver, args, env, rng, work, "two served, 1", sample, "qc1", leave_out=0)
                    check(sent_text(driver, "qc1", "arrived").startswith("Thank you"), "two served: test 1 not sent")
                    check(sent_text(driver, "qc2", "x") == "", "two served: test 2 says something before Finish")
                    second, _ = check_test(driver, args, env, rng, work, "two served, 2", paths["blank option"], "qc2",
                                           leave_out=0)
                    check(sent_text(driver, "qc2", "arrived").startswith("Thank you"), "two served: test 2 not sent")
                    posted = [json.loads(b) for _, _, b in server.received[before:]]
                    check(posted == [dict(first["results"], access="two"), dict(second["results"], access="two")],
                          f"two served: POSTs {posted}")
                    check(first["results"]["test"]["fingerprint"] != second["results"]["test"]["fingerprint"]
                          and first["results"]["submission"] != second["results"]["submission"],
                          "two served: the tests' results are not apart")
                    check(not script_errors(driver), f"served: script errors {script_errors(driver)}")
                finally:
                    server.stop()
            case("results sent to a results address", results_address)

            def server_down():
                sample = work / "Sleep Habits.qvr"
                address = f"http://127.0.0.1:{closed_port()}/results"
                page = run_page(args, env, work, "down", sample, extra=["--results-url", address])
                driver.get(page.as_uri())
                answer_everything(driver, rng, True, "qc1", leave_out=0)
                finish(driver, "qc1", [], "down")
                said = sent_text(driver, "qc1", "could not be sent")
                check(said == f"Your answers could not be sent: there was no answer from {address}. You can still save"
                              " them with \"Save my answers\" or send them by e-mail.", f"down: the page says {said!r}")
                shown = shown_results(driver, "qc1")
                check(shown["mail"] and driver.find_element(By.ID, "qc1-save").is_displayed(),
                      "down: the download or the e-mail is gone")
                check(json.loads(saved_file(driver, "qc1")[0])["format"] == "quillet-results",
                      "down: the download holds no results")
                check(not script_errors(driver, network=False), f"down: script errors {script_errors(driver, False)}")
            case("a results address that does not answer", server_down)
        finally:
            driver.quit()

        if args.screenshots:
            phone = make_driver(chromium, chromedriver, work / "profile-phone", mobile=True)
            try:
                page = work / "Sleep Habits.html"
                phone.get(page.as_uri())
                phone.save_screenshot(str(Path(args.screenshots) / "phone-top.png"))
                answer_everything(phone, rng, True, "qc1", leave_out=0)
                phone.find_element(By.ID, "qc1-finish").click()
                phone.save_screenshot(str(Path(args.screenshots) / "phone-results.png"))
                width = phone.execute_script("return document.documentElement.scrollWidth")
                if width > 390:
                    failures.append(f"phone: the page is {width} pixels wide")
            finally:
                phone.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print(f"{len(failures)} case(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
