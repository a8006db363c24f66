#!/usr/bin/env python3
"""Writes the 36 layouts of an assets folder as C++ LayoutData, for a probe with no XML reader.

Each coordinate is written as the text of its file with an f suffix: the compiler rounds a decimal
literal to the nearest float, as std::from_chars does for the game's reader.
"""
import sys
import xml.etree.ElementTree as ET


def number(text):
    text = text.strip()
    return text + ("f" if any(c in text for c in ".eE") else ".0f")


def main(assets, out):
    lines = ["// Made by layouts_to_cpp.py from the layout files: do not edit.",
             "inline std::vector<jade::LayoutData> ProbeLayouts() {",
             "  std::vector<jade::LayoutData> all;"]
    for n in range(36):
        root = ET.parse(f"{assets}/Shapes/Shape{n}.xml").getroot()
        lines.append("  {")
        lines.append("    jade::LayoutData d;")
        lines.append(f"    d.layers = {int(root.get('layers'))};")
        for layer in root.findall("layer"):
            lid = layer.get("id")
            lines.append(f'    d.layerElements.push_back({{"{lid}", {int(lid)}, {{}}}});')
            for t in layer.findall("tile"):
                lines.append(f'    d.layerElements.back().tiles.push_back({{{number(t.get("x"))}, '
                             f'{number(t.get("y"))}, {int(t.get("s"))}, "{t.get("type")}"}});')
        lines.append("    all.push_back(std::move(d));")
        lines.append("  }")
    lines += ["  return all;", "}", ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
