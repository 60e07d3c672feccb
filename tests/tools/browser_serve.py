#!/usr/bin/env python3
"""The page `quillet-tool serve` serves, opened in headless Chromium, sends results back.

A template that posts one results object from the page (to "[RESULTS URL]", for the test
"[TEST FINGERPRINT]", the access code taken from the page's own address) is served on 127.0.0.1;
the browser opens the page twice: the first visit is imported (200), the second is a repeat (409),
and the workbook holds exactly one row with the scores of those answers.

Exits with 77 (a skipped test for CTest) when Chromium is missing.
"""

import argparse
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

SKIP = 77

PROBE = """<pre id="sent">waiting</pre><script>
fetch("[RESULTS URL]", {method: "POST", headers: {"Content-Type": "application/json"},
  body: JSON.stringify({format: "quillet-results", version: 1,
    submission: "0b9e8c5e-1111-4222-8333-444455556666",
    test: {title: "[TEST TITLE]", fingerprint: "[TEST FINGERPRINT]"},
    finished: "2026-12-19T10:15:00+01:00", client: "Browser", choices: "54010000000",
    access: new URLSearchParams(location.search).get("access")})})
  .then(r => r.text().then(t => { document.getElementById("sent").textContent = r.status + " " + t; }));
</script>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--test", required=True)
    args = parser.parse_args()
    browser = next((shutil.which(n) for n in ("chromium", "chromium-browser", "google-chrome") if shutil.which(n)),
                   None)
    if not browser:
        print("SKIPPED: Chromium is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        template = Path(args.template).read_text(encoding="utf-8")
        assert "[HEADER]" in template
        (folder / "probe.qvm").write_text(template.replace("[HEADER]", "[HEADER]" + PROBE, 1), encoding="utf-8")
        workbook = folder / "study.exl"
        out = open(folder / "serve.out", "w+", encoding="utf-8")
        server = subprocess.Popen([args.tool, "serve", args.test, "--workbook", str(workbook), "--template",
                                   str(folder / "probe.qvm"), "--port", "0"], stdout=out, stderr=subprocess.PIPE)
        try:
            address = ""
            for _ in range(200):
                out.seek(0)
                address = out.readline().strip()
                if address:
                    break
                subprocess.run(["sleep", "0.05"])
            assert re.fullmatch(r"http://127\.0\.0\.1:\d+/\?access=[A-Za-z0-9]{8,}", address), address
            answers = []
            for visit in range(2):
                dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                                      f"--user-data-dir={folder / 'profile'}", "--virtual-time-budget=10000",
                                      "--dump-dom", address], capture_output=True, text=True, timeout=120).stdout
                sent = re.search(r'<pre id="sent">([^<]*)', dom)
                answers.append(sent.group(1) if sent else dom[-300:])
        finally:
            server.terminate()
            _, err = server.communicate(timeout=30)
        assert answers[0].startswith('200 {"message":"Thank you: your answers have arrived."'), answers
        assert answers[1].startswith('409 {"message":"These answers have arrived already'), answers
        assert server.returncode == 0 and err.decode().endswith("stopped\n"), (server.returncode, err)
        sheet = zipfile.ZipFile(workbook).read("xl/worksheets/sheet1.xml").decode()
        rows = re.findall(r'<row r="(\d+)"', sheet)
        assert rows[-1] == "4", rows
        values = re.findall(r'<c r="([A-Z]+)4"[^>]*>(?:<is><t>([^<]*)</t></is>|<v>([^<]*)</v>)', sheet)
        cells = {column: text or number for column, text, number in values}
        # Total 1, Planning 3, Note-taking -2 (template values -2..2 for options 5, 4, 1).
        assert (cells["A"], cells["C"], cells["D"], cells["E"], cells["G"]) == ("Browser", "1", "3", "-2", "5"), cells
    print("served page sent its results: imported once, refused as a repeat")
    return 0


if __name__ == "__main__":
    sys.exit(main())
