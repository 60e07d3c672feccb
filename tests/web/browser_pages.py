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

Exits with 77 (a skipped test for CTest) when Chromium, its driver or Selenium is missing.
"""

import argparse
import os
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


def make_driver(chromium, chromedriver, profile, mobile=False):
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
    return webdriver.Chrome(service=Service(executable_path=chromedriver), options=options)


def script_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry.get("level") == "SEVERE"]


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
    unanswered = []
    for q, kind, options in questions_of(driver, test):
        if rng.random() < leave_out or (kind == "choice" and not options):
            unanswered.append(q)
            continue
        if kind == "choice":
            index = rng.randrange(len(options))
            chosen.append([q, index, kind])
            answers.append(f"--answer={q}={options[index]}")
        else:
            text = rng.choice(["plain", "it's \\ fine", "\u00fcber \U0001f600", "two\nlines", " "])
            if kind == "short":
                text = text.replace("\n", " ")
            chosen.append([q, text, kind])
            answers.append(f"--answer={q}={text}")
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


def mail_figures(name, shown, full_report):
    """The e-mail to the administrator holds every figure of the report with every option."""
    mail = urllib.parse.urlsplit(shown["mail"])
    check(mail.scheme == "mailto" and mail.path == "admin@example.org", f"{name}: e-mail link {shown['mail'][:80]!r}")
    body = urllib.parse.parse_qs(mail.query)["body"][0]
    at = full_report.find(f"{LB}CUMULATIVE SCORE= ")
    total = full_report[at + len(LB) + len("CUMULATIVE SCORE= "):].split(LB)[0]
    check(f"Total score: {total}" in body, f"{name}: the e-mail does not carry the total score {total}")
    for heading in ("SUBSCALE SCORES", "ANALYSIS OF SUBSCALES:", "ANALYSIS OF TOTAL SCORE:"):
        lines = report_part(full_report, heading, LB + LB) or []
        for line in lines:
            if line and line != "none":
                check(line in body, f"{name}: the e-mail lacks {line!r}")


def finish(driver, test, unanswered, name):
    """Presses Finish; when questions were left out, the page must name them and ask first."""
    driver.find_element(By.ID, f"{test}-finish").click()
    errors = script_errors(driver)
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


def run_page(args, env, work, name, path, insert=None, page=None, place=("--before", "</body>")):
    """Writes the page for one test; returns its path."""
    page = page or work / f"{name}.html"
    html_args = ["html", str(path), "--template", args.template, "--email", "admin@example.org",
                 "--next-page", "https://example.org/next", "--lang", "de-CH", "-o", str(page)]
    if insert:
        html_args += ["--insert-into", str(insert)] + list(place)
    run_tool(args.tool, html_args, env)
    return page


def check_test(driver, args, env, rng, work, name, path, test, by_script=False, leave_out=0.08):
    before = shown_results(driver, test)
    check(before["styled"], f"{name}: the page's script did not run")
    check(not before["resultsShown"] and not before["promptShown"], f"{name}: results shown before Finish")
    answers, unanswered = answer_everything(driver, rng, by_script, test, leave_out)
    shown = finish(driver, test, unanswered, name)
    shown["flags"] = path.read_text(encoding="utf-8")  # the test's report options, as its file holds them
    report = run_tool(args.tool, ["report", str(path)] + answers, env)
    compare_with_report(name, report, shown)
    full = run_tool(args.tool, ["report", str(with_all_flags(path, work))] + answers, env)
    mail_figures(name, shown, full)
    check(shown["next"] == "https://example.org/next", f"{name}: next link {shown['next']!r}")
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
                     "comment text": comment_text_test(), "hidden scores": hidden_scores_test()}
        paths = {}
        for name, text in generated.items():
            path = work / f"{name}.qvr"
            path.write_text(text, encoding="utf-8", newline="")
            paths[name] = path
            tests.append((name, path))
        (work / "mine.html").write_text(USER_PAGE, encoding="cp1252", newline="")

        driver = make_driver(chromium, chromedriver, work / "profile")
        try:
            for name, path in tests:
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
                    shown, _ = check_test(driver, args, env, rng, work, name, path, "qc1", name == "large")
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
