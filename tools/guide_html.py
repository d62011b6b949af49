"""Turns docs/guide.md into a page that any browser shows with its pictures.

Usage: guide_html.py GUIDE.md OUT.html
"""
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ max-width: 50em; margin: 2em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.5; }}
img {{ max-width: 100%; border: 1px solid #ccc; }}
code {{ background: #f2f2f2; padding: 0 0.2em; }}
pre {{ background: #f2f2f2; padding: 0.5em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
td, th {{ border: 1px solid #ccc; padding: 0.2em 0.5em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main():
    source, target = sys.argv[1:3]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    title = next((line.lstrip("# ").strip() for line in text.splitlines() if line.startswith("# ")),
                 "User guide")
    # toc gives each heading an id: the browser page links straight to its section.
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc"])
    with open(target, "w", encoding="utf-8") as f:
        f.write(PAGE.format(title=title, body=body))


if __name__ == "__main__":
    main()
