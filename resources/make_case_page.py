#!/usr/bin/env python3
"""Writes the help page of every case, label and stock from the program's case data.

The page is made at build time from the same file the program reads, so the
sizes, panels and sources a reader sees are the ones that print.
Usage: make_case_page.py cases.json out.html
"""
import html
import json
import re
import sys

MM_PER_IN = 25.4


def mm(length):
    if isinstance(length, (int, float)):
        return float(length)
    m = re.fullmatch(r"\s*(-?[0-9]+(?:\.[0-9]+)?)\s*(mm|in)\s*", length)
    if not m:
        raise SystemExit(f"not a length: {length!r}")
    value = float(m.group(1))
    return value * MM_PER_IN if m.group(2) == "in" else value


def fmt(value):
    return f"{value:.2f}".rstrip("0").rstrip(".")


def panels_text(kind):
    panels = kind.get("panels") or []
    if len(panels) <= 1:
        return "one panel"
    width = mm(kind["width"])
    fixed = sum(mm(p["width"]) for p in panels if "width" in p)
    flexible = [p for p in panels if "width" not in p]
    share = (width - fixed) / len(flexible) if flexible else 0
    return ", ".join(
        f"{html.escape(p.get('name', ''))} {fmt(mm(p['width']) if 'width' in p else share)}" for p in panels
    ) + " mm"


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        data = json.load(f)
    e = html.escape
    out = [
        "<!DOCTYPE html>",
        '<html lang="en">',
        "<head>",
        '<meta charset="utf-8">',
        "<title>Every case, label and stock</title>",
        "<style>body { font-family: sans-serif; } h1 { color: #1d3f6e; } td, th { padding: 3px 8px; }</style>",
        "</head>",
        "<body>",
        '<p><a href="index.html">Contents</a> | Back to <a href="covers.html">The covers and their sizes</a></p>',
        "<h1>Every case, label and stock</h1>",
        "<p>This page is made from the case data the program prints from. Your own kinds and stock go in",
        " <code>~/.local/share/kovra2/cases/</code> (or <code>$XDG_DATA_HOME/kovra2/cases/</code>), one JSON",
        " file each, written like the program's own; a file with a mistake is named with its line or entry",
        " and left out, and the others still load.</p>",
        '<h2 id="kinds">Kinds of cover</h2>',
        '<table border="1" cellspacing="0">',
        "<tr><th>Cover</th><th>For</th><th>Size in mm (width x height)</th><th>Panels, left to right</th>"
        "<th>Sources</th></tr>",
    ]
    for kind in data.get("kinds", []):
        size = f"{fmt(mm(kind['width']))} x {fmt(mm(kind['height']))}"
        panels = panels_text(kind)
        if kind.get("shape") == "disc":
            size = f"{fmt(mm(kind['width']))} across"
            panels = f"round, hole {fmt(mm(kind.get('hole', 0)))} mm across"
        sources = "<br>".join(e(s) for s in kind.get("sources", []))
        if kind.get("note"):
            sources += f"<br><i>{e(kind['note'])}</i>"
        out.append(
            f"<tr><td>{e(kind.get('name', kind['key']))}</td><td>{e(kind.get('for', ''))}</td>"
            f"<td>{size}</td><td>{panels}</td><td>{sources}</td></tr>"
        )
    out.append("</table>")
    if data.get("leftOut"):
        out.append('<h2 id="left-out">Cases left out</h2>')
        out.append("<p>A case is in the list above only when two independent published sources agree on its"
                   " size within 1 mm. These are not, and why:</p><ul>")
        for item in data["leftOut"]:
            out.append(f"<li><b>{e(item['name'])}</b>: {e(item['reason'])}</li>")
        out.append("</ul>")
    out.append('<h2 id="stock">Pre-cut stock</h2>')
    stocks = data.get("stock", [])
    if stocks:
        out.append('<table border="1" cellspacing="0"><tr><th>Stock</th><th>Paper</th><th>Places (mm from the'
                   " sheet's corner)</th><th>Sources</th></tr>")
        for s in stocks:
            places = "<br>".join(f"{e(p['kind'])} at {fmt(mm(p['x']))}, {fmt(mm(p['y']))}" for p in s["places"])
            out.append(f"<tr><td>{e(s['brand'])} {e(s['part'])}</td><td>{e(s['paper'])}, {e(s.get('orientation', 'portrait'))}</td><td>{places}</td>"
                       f"<td>{'<br>'.join(e(x) for x in s.get('sources', []))}</td></tr>")
        out.append("</table>")
    else:
        out.append("<p>No stock comes with the program yet.</p>")
    if data.get("stockWithoutNumbers"):
        out.append("<p>The places of these sheets on the sheet could not be found published, so the program"
                   " does not guess them; measure a sheet and add it as your own stock file:</p><ul>")
        for item in data["stockWithoutNumbers"]:
            out.append(f"<li><b>{e(item['brand'])} {e(item['part'])}</b> ({e(item.get('what', ''))}):"
                       f" {e(item['reason'])}</li>")
        out.append("</ul>")
    out += ["</body>", "</html>", ""]
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
