"""Reads a view file with configparser, repeated sections merged as one, and prints the keys of
[Main] and of the clip sections as JSON: {"Main": {...}, "Clip1": {...}, ...}."""
import configparser
import json
import sys

parser = configparser.ConfigParser(strict=False, delimiters=(":",), comment_prefixes=("//",),
                                   interpolation=None)
parser.optionxform = str  # keys keep their case
parser.read(sys.argv[1], encoding="utf-8")
print(json.dumps({name: dict(parser[name]) for name in ("Main", "Clip1", "Clip2", "Clip3") if name in parser}))
