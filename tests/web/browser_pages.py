#!/usr/bin/env python3
"""Web pages written by `quillet-tool html` through the default template, in a real browser.

For the sample tests and for generated tests with awkward texts, the page is opened in headless
Chromium: no script error may be logged; every question is answered (a few are left out on
purpose); the total score, the sub-scale scores and the analysis texts the page shows must equal
those of `quillet-tool report` for the same answers.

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


def test_file(title, questions, subscales=(), totals=(), template=(), intro="", instructions="", done=""):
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
    out.append(REPORT_FLAGS)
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


def answer_everything(driver, rng, by_script):
    """Answers the questions; returns the --answer arguments for the report."""
    blocks = driver.execute_script(
        "return Array.from(document.querySelectorAll('#qc-test .qc-question')).map(function (b) {"
        " return [Number(b.getAttribute('data-question')), b.getAttribute('data-kind'),"
        " b.querySelectorAll('input[type=radio]').length]; });")
    answers = []
    chosen = []  # [question, option index (0-based) or text, kind]
    for q, kind, option_count in blocks:
        if rng.random() < 0.08:
            continue  # left unanswered on purpose
        if kind == "choice":
            if option_count == 0:
                continue
            index = rng.randrange(option_count)
            chosen.append([q, index, kind])
            answers.append(f"--answer={q}={index + 1}")
        else:
            text = rng.choice(["plain", "it's \\ fine", "\u00fcber \U0001f600", "two\nlines", " "])
            if kind == "short":
                text = text.replace("\n", " ")
            chosen.append([q, text, kind])
            answers.append(f"--answer={q}={text}")
    if by_script:
        driver.execute_script(
            "arguments[0].forEach(function (c) {"
            " var block = document.getElementById('qc-question-' + c[0]);"
            " if (c[2] === 'choice') { block.querySelectorAll('input[type=radio]')[c[1]].click(); }"
            " else { block.querySelector('input, textarea').value = c[1]; } });", chosen)
    else:
        for q, value, kind in chosen:
            block = driver.find_element(By.ID, f"qc-question-{q}")
            if kind == "choice":
                block.find_elements(By.CSS_SELECTOR, "input[type=radio]")[value].click()
            else:
                block.find_element(By.CSS_SELECTOR, "input, textarea").send_keys(value)
    return answers


def shown_results(driver):
    return driver.execute_script(
        "function texts(sel) { return Array.from(document.querySelectorAll(sel)).map("
        "  function (e) { return e.textContent; }); }"
        "return { total: document.getElementById('qc-total').textContent,"
        " scoresShown: !document.getElementById('qc-scores').hidden,"
        " resultsShown: !document.getElementById('qc-results').hidden,"
        " subscales: Array.from(document.querySelectorAll('#qc-subscale-scores tr')).map("
        "   function (r) { return [r.cells[0].textContent, r.cells[1].textContent]; }),"
        " subscaleAnalysis: texts('#qc-subscale-analysis li'),"
        " totalAnalysis: texts('#qc-total-analysis li'),"
        " mail: document.getElementById('qc-mail').hidden ? '' : document.getElementById('qc-mail').href,"
        " next: document.getElementById('qc-next').hidden ? '' : document.getElementById('qc-next').href,"
        " hiddenTexts: ['qc-introduction', 'qc-instructions', 'qc-completion'].filter("
        "   function (id) { return document.getElementById(id).offsetParent === null; }),"
        " styled: !!document.getElementById('qc-style') };")


def compare_with_report(name, report, shown, has_choices):
    check(shown["resultsShown"], f"{name}: the results are not shown after Finish")
    check(shown["scoresShown"] == has_choices, f"{name}: scores shown = {shown['scoresShown']}")
    if not has_choices:
        return
    check(f"{LB}CUMULATIVE SCORE= {shown['total']}{LB}" in report,
          f"{name}: the page's total {shown['total']} is not the report's")
    if shown["subscales"]:
        fragment = f"{LB}SUBSCALE SCORES{LB}" + "".join(f"{n}: {v}{LB}" for n, v in shown["subscales"])
        check(fragment in report, f"{name}: sub-scale scores differ from the report:\n{shown['subscales']}")
        items = shown["subscaleAnalysis"]
        fragment = f"{LB}ANALYSIS OF SUBSCALES:{LB}" + (
            "".join(item + LB for item in items) + LB if items else "none" + LB + LB)
        at = report.find(f"{LB}ANALYSIS OF SUBSCALES:{LB}")
        check(at >= 0 and report[at:].startswith(fragment),
              f"{name}: sub-scale analysis differs from the report:\npage {items!r}\nreport {report[at:]!r}")
        rest = report[at + len(fragment):]
        check(rest == "" or rest.startswith(f"{LB}ANALYSIS OF TOTAL SCORE:{LB}"),
              f"{name}: the report has more sub-scale analysis than the page: {rest[:200]!r}")
    totals = shown["totalAnalysis"]
    if f"{LB}ANALYSIS OF TOTAL SCORE:{LB}" in report:
        fragment = f"{LB}ANALYSIS OF TOTAL SCORE:{LB}" + (
            "".join(t + LB for t in totals) + LB + LB if totals else "none" + LB + LB)
        check(report.endswith(fragment), f"{name}: total analysis differs:\npage {totals!r}\nreport "
                                         f"{report[report.find('ANALYSIS OF TOTAL'):]!r}")
    else:
        check(not totals, f"{name}: the page shows total analysis the test does not have")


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
    try:
        tests = []
        for sample in sorted(Path(args.samples).glob("*.qvr")):
            copy = work / sample.name
            copy.write_bytes(sample.read_bytes() + REPORT_FLAGS.encode())
            tests.append((sample.stem, copy, False, False))
        generated = {"awkward": awkward_test(), "large": large_test(rng), "text only": text_only_test()}
        for name, text in generated.items():
            path = work / f"{name}.qvr"
            path.write_text(text, encoding="utf-8", newline="")
            tests.append((name, path, name == "large", False))
        tests.append(("awkward, inserted into a page", work / "awkward.qvr", False, True))
        (work / "mine.html").write_text(USER_PAGE, encoding="cp1252", newline="")

        driver = make_driver(chromium, chromedriver, work / "profile")
        try:
            for name, path, by_script, insert in tests:
                try:
                    page = work / f"{name}.html"
                    html_args = ["html", str(path), "--template", args.template, "--email",
                                 "admin@example.org", "--next-page", "https://example.org/next", "-o", str(page)]
                    if insert:
                        html_args += ["--insert-into", str(work / "mine.html"), "--before", "</body>"]
                    run_tool(args.tool, html_args, env)
                    driver.get(page.as_uri())
                    errors = script_errors(driver)
                    check(not errors, f"{name}: script errors on load: {errors}")
                    before = shown_results(driver)
                    check(before["styled"], f"{name}: the page's script did not run")
                    check(not before["resultsShown"], f"{name}: results shown before Finish")
                    answers = answer_everything(driver, rng, by_script)
                    driver.find_element(By.ID, "qc-finish").click()
                    errors = script_errors(driver)
                    check(not errors, f"{name}: script errors on Finish: {errors}")
                    shown = shown_results(driver)
                    report = run_tool(args.tool, ["report", str(path)] + answers, env)
                    has_choices = "data-kind=\"choice\"" in page.read_text(encoding="utf-8-sig")
                    compare_with_report(name, report, shown, has_choices)
                    mail = urllib.parse.urlsplit(shown["mail"])
                    check(mail.scheme == "mailto" and mail.path == "admin@example.org",
                          f"{name}: e-mail link {shown['mail'][:80]!r}")
                    body = urllib.parse.parse_qs(mail.query)
                    check(f"Total score: {shown['total']}" in body["body"][0] or not has_choices,
                          f"{name}: the e-mail does not carry the total score")
                    check(shown["next"] == "https://example.org/next", f"{name}: next link {shown['next']!r}")
                    if name.startswith("awkward"):
                        # The test has no instructions: the placeholder is hidden.
                        check(shown["hiddenTexts"] == ["qc-instructions"],
                              f"{name}: hidden texts {shown['hiddenTexts']}")
                        title = driver.execute_script("return document.getElementById('qc-title').textContent")
                        check("\u65e5\u672c" in title and "'texts' \\" in title,
                              f"{name}: the title reads {title!r}")
                    if insert:
                        check(driver.find_element(By.TAG_NAME, "h1").text == "Welcome to my practice",
                              f"{name}: the page's own content is gone")
                    if args.screenshots:
                        Path(args.screenshots).mkdir(parents=True, exist_ok=True)
                        driver.save_screenshot(str(Path(args.screenshots) / f"{name}.png"))
                    print(f"ok: {name} ({len(answers)} answers)")
                except Failure as failure:
                    failures.append(str(failure))
                    print(f"FAIL: {failure}")
        finally:
            driver.quit()

        if args.screenshots:
            phone = make_driver(chromium, chromedriver, work / "profile-phone", mobile=True)
            try:
                page = work / "Sleep Habits.html"
                phone.get(page.as_uri())
                phone.save_screenshot(str(Path(args.screenshots) / "phone-top.png"))
                answer_everything(phone, rng, True)
                phone.find_element(By.ID, "qc-finish").click()
                phone.save_screenshot(str(Path(args.screenshots) / "phone-results.png"))
                width = phone.execute_script("return document.documentElement.scrollWidth")
                if width > 390:
                    failures.append(f"phone: the page is {width} pixels wide")
            finally:
                phone.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print(f"{len(failures)} page(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
