#!/usr/bin/env python3
"""Writes an ncdu JSON export (format 1.2) of a made-up tree to standard output: the root, TOP
directories in it and SUB directories in each (1 + TOP + TOP * SUB directories), FILES files in
every directory, every hundredth directory with a file of two links (its names in two
directories). The defaults give 1,000,000 directories and 5,000,000 files.

    bench/make_ncdu_export.py [TOP [SUB [FILES]]] > export.json
"""
import sys

top = int(sys.argv[1]) if len(sys.argv) > 1 else 999
sub = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
files = int(sys.argv[3]) if len(sys.argv) > 3 else 5

out = sys.stdout
parts = []


def flush():
    out.write("".join(parts))
    parts.clear()


def file_entries(seed):
    return "".join(
        ',\n{"name":"file%d.dat","asize":%d,"dsize":%d}' % (k, (seed * 7 + k * 131) % 100000,
                                                            ((seed * 7 + k * 131) % 100000 + 4095) // 4096 * 4096)
        for k in range(files))


parts.append('[1,2,{"progname":"bench","progver":"1","timestamp":1700000000},\n')
parts.append('[{"name":"/srv/bench","asize":4096,"dsize":4096,"dev":1}' + file_entries(0))
n = 1
for t in range(top):
    parts.append(',\n[{"name":"top%04d","asize":4096,"dsize":4096}' % t + file_entries(n))
    n += 1
    for s in range(sub):
        parts.append(',\n[{"name":"dir%04d","asize":4096,"dsize":4096}' % s + file_entries(n))
        if n % 100 == 0:
            parts.append(',\n{"name":"linked","asize":8192,"dsize":8192,"ino":%d,"nlink":2,"hlnkc":true}' % n)
        if n % 100 == 1:
            parts.append(',\n{"name":"linked-again","asize":8192,"dsize":8192,"ino":%d,"nlink":2,"hlnkc":true}' % (n - 1))
        parts.append(']')
        n += 1
    parts.append(']')
    flush()
parts.append(']]\n')
flush()
