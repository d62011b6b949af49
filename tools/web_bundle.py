"""Makes the browser build's pieces for a page opened from the disk.

Browsers start no worker from a file: address and fetch no WebAssembly there,
but they run a worker made from a text the page holds. This joins the core's
WebAssembly (as base64), karvell-core.js and worker.js into that one text and
writes it
  - into FOLDER/karvell-core-file.js, the plain script index.html loads when it
    was opened from the disk, and
  - with the whole page (style, scripts) into ONE_FILE, a page in one file
    whose guide link points into FOLDER beside it.

Usage: web_bundle.py FOLDER ONE_FILE
"""
import base64
import json
import os
import sys


def read(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return f.read()


def read_bytes(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def script_text(text):
    """A JavaScript string literal that is safe inside an HTML script element."""
    return json.dumps(text).replace("</", "<\\/").replace("<!--", "<\\!--")


def inline(code, name):
    if "</script" in code.lower() or "<!--" in code:
        sys.exit(f"web_bundle: {name} holds text that would end an inline script")
    return code


def replace_once(page, old, new):
    if page.count(old) != 1:
        sys.exit(f"web_bundle: index.html should hold {old!r} once")
    return page.replace(old, new)


def main():
    folder, one_file = sys.argv[1:3]
    wasm = base64.b64encode(read_bytes(folder, "karvell-core.wasm")).decode("ascii")
    core_text = ('self.karvellWasm = "' + wasm + '";\n' + read(folder, "karvell-core.js") + "\n" +
                 read(folder, "worker.js"))
    assignment = "window.karvellCoreText = " + script_text(core_text) + ";\n"

    with open(os.path.join(folder, "karvell-core-file.js"), "w", encoding="utf-8") as f:
        f.write("// The core, its WebAssembly and worker.js as one text, for index.html opened\n"
                "// from the disk (start.js makes the worker from it). Made by scripts/build-web.\n")
        f.write(assignment)

    page = read(folder, "index.html")
    page = replace_once(page, '<link rel="stylesheet" href="style.css">',
                        "<style>\n" + read(folder, "style.css") + "</style>")
    page = replace_once(page, '<script src="start.js"></script>',
                        "<script>\n" + assignment + "</script>\n<script>\n" +
                        inline(read(folder, "start.js"), "start.js") + "</script>")
    page = replace_once(page, '<script src="zip.js" defer></script>\n', "")
    page = replace_once(page, '<script src="page.js" defer></script>\n', "")
    # Inline scripts do not wait for the page as deferred ones do: they go at its end.
    page = replace_once(page, "</body>",
                        "<script>\n" + inline(read(folder, "zip.js"), "zip.js") + "</script>\n<script>\n" +
                        inline(read(folder, "page.js"), "page.js") + "</script>\n</body>")
    guide = os.path.basename(os.path.normpath(folder)) + "/guide.html"
    page = replace_once(page, 'href="guide.html#', f'href="{guide}#')
    with open(one_file, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
