#!/usr/bin/env python3
"""Writes src/state/same_maths_tables.inc: glibc's cos and sin of every whole
degree and of every 15-degree heading the tables hold, as hex floats.

Run it on Linux (Python's math module calls the C library, glibc there) and
only when the tables' range changes: the values are what the game computed on
Linux before the tables existed, and the test SameMaths.* checks them against
glibc on every run. Usage: tools/same_maths_tables.py > src/state/same_maths_tables.inc
"""
import math
import platform
import re
import struct
import sys

PI = 3.14159265358979323846
HEADER = open(sys.path[0] + '/../src/state/same_maths.h').read()
LOW = int(re.search(r'kSameMathsMinDegree = (-?\d+);', HEADER).group(1))
HIGH = int(re.search(r'kSameMathsMaxDegree = (-?\d+);', HEADER).group(1))
STEP = 15


def to_float(x):
    """x rounded to single precision and widened again, as a C cast does."""
    return struct.unpack('f', struct.pack('f', x))[0]


def table(name, values):
    lines = ['constexpr double %s[] = {' % name]
    lines += ['    %s,' % v.hex() for v in values]
    lines.append('};')
    return '\n'.join(lines)


if platform.libc_ver()[0] != 'glibc':
    sys.exit('same_maths_tables.py: run this on Linux with glibc')

degrees = range(LOW, HIGH + 1)
headings = range(LOW, HIGH + 1, STEP)
print('// Written by tools/same_maths_tables.py from glibc %s: do not edit.' % platform.libc_ver()[1])
print(table('kDegreeCos', [math.cos(d * PI / 180.0) for d in degrees]))
print(table('kDegreeSin', [math.sin(d * PI / 180.0) for d in degrees]))
print(table('kHeadingCos', [math.cos(to_float(h * PI / 180.0)) for h in headings]))
print(table('kHeadingSin', [math.sin(to_float(h * PI / 180.0)) for h in headings]))
