#!/usr/bin/python3
"""Lists the cells of an .xlsx sheet as JSON, with the standard library only.

Usage: leer_xlsx.py FILE [SHEET_NUMBER]
Prints {"cells": {"A1": {"kind": "number"|"text"|"blank"|"formula", "value": ...,
"format": number format, "fill": "RRGGBB" or "", "bold": bool, "color": "RRGGBB" or "",
"size": float, "formula": text}}, "widths": {"A": width}, "colformats": {"A": number format of
a column given one}, "sheets": n}.
"""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILTIN = {0: "General", 1: "0", 2: "0.00", 3: "#,##0", 4: "#,##0.00", 9: "0%", 10: "0.00%",
           14: "mm-dd-yy", 15: "d-mmm-yy", 20: "h:mm", 21: "h:mm:ss", 22: "m/d/yy h:mm", 49: "@"}


def col_index(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    n = 0
    for ch in letters:
        n = n * 26 + ord(ch) - 64
    return n


def col_name(n):
    s = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        s = chr(65 + r) + s
    return s


def rgb(el):
    if el is None:
        return ""
    v = el.get("rgb", "")
    return v[-6:] if v else ""


def main():
    path = sys.argv[1]
    sheet = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    z = zipfile.ZipFile(path)
    names = z.namelist()
    shared = []
    if "xl/sharedStrings.xml" in names:
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    st = ET.fromstring(z.read("xl/styles.xml"))
    fmts = dict(BUILTIN)
    for nf in st.findall("m:numFmts/m:numFmt", NS):
        fmts[int(nf.get("numFmtId"))] = nf.get("formatCode")
    fonts = []
    for f in st.findall("m:fonts/m:font", NS):
        sz = f.find("m:sz", NS)
        fonts.append({"bold": f.find("m:b", NS) is not None, "color": rgb(f.find("m:color", NS)),
                      "size": float(sz.get("val")) if sz is not None else 11.0})
    fills = []
    for f in st.findall("m:fills/m:fill", NS):
        p = f.find("m:patternFill", NS)
        fills.append(rgb(p.find("m:fgColor", NS)) if p is not None and p.get("patternType") == "solid" else "")
    xfs = st.findall("m:cellXfs/m:xf", NS)
    ws = ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % sheet))
    cells = {}
    for c in ws.iter("{%s}c" % NS["m"]):
        ref = c.get("r")
        xf = xfs[int(c.get("s", "0"))]
        font = fonts[int(xf.get("fontId", "0"))]
        t = c.get("t", "n")
        f = c.find("m:f", NS)
        v = c.find("m:v", NS)
        cell = {"format": fmts.get(int(xf.get("numFmtId", "0")), "?"),
                "fill": fills[int(xf.get("fillId", "0"))], "bold": font["bold"],
                "color": font["color"], "size": font["size"], "formula": ""}
        if f is not None:
            cell["kind"] = "formula"
            cell["formula"] = f.text or ""
            cell["value"] = float(v.text) if v is not None and v.text else None
        elif t == "s":
            cell["kind"], cell["value"] = "text", shared[int(v.text)]
        elif t == "inlineStr":
            cell["kind"] = "text"
            cell["value"] = "".join(x.text or "" for x in c.iter("{%s}t" % NS["m"]))
        elif t == "str":
            cell["kind"], cell["value"] = "text", v.text if v is not None else ""
        elif v is None:
            cell["kind"], cell["value"] = "blank", None
        else:
            cell["kind"], cell["value"] = "number", float(v.text)
        cells[ref] = cell
    widths = {}
    colformats = {}
    for col in ws.findall("m:cols/m:col", NS):
        for i in range(int(col.get("min")), int(col.get("max")) + 1):
            widths[col_name(i)] = float(col.get("width"))
            if col.get("style") is not None:
                colformats[col_name(i)] = fmts.get(int(xfs[int(col.get("style"))].get("numFmtId", "0")), "?")
    sheets = len(ET.fromstring(z.read("xl/workbook.xml")).findall("m:sheets/m:sheet", NS))
    print(json.dumps({"cells": cells, "widths": widths, "colformats": colformats, "sheets": sheets}))


if __name__ == "__main__":
    main()
