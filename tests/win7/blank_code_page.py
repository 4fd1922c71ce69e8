#!/usr/bin/python3
"""Blanks out the activeCodePage element of an installer's manifest, as Windows 7 ignores it:

    blank_code_page.py INSTALLER

The element becomes spaces of its length, so the manifest resource keeps its
size and place; the installer must be sealed again afterwards.
"""
import re
import sys

path = sys.argv[1]
with open(path, "rb") as f:
    image = f.read()
elements = list(re.finditer(rb"<activeCodePage\b[^>]*>UTF-8</activeCodePage>", image))
if len(elements) != 1:
    sys.exit(f"blank_code_page: expected one activeCodePage element in {path}, found {len(elements)}")
start, end = elements[0].span()
with open(path, "wb") as f:
    f.write(image[:start] + b" " * (end - start) + image[end:])
