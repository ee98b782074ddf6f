#!/usr/bin/env python3
"""Prints the libraries a Windows program loads at their first call, one line
each: the library's name, then the names it takes from it, in table order.

The linker of the mingw-w64 toolchain leaves the header's entry for these
tables empty (the runtime's loader helper is handed each table by the code that
calls through it), so the tables are found by their shape: a record of eight
32-bit fields whose attributes say "relative addresses" (1) and whose name and
name-table addresses lead to a library name and a list of function names."""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("%s: not a PE file" % path)
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    pointer = 8 if struct.unpack_from("<H", data, pe + 24)[0] == 0x20B else 4
    spans = []
    for i in range(sections):
        at = pe + 24 + optional_size + 40 * i
        virtual_size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        spans.append((rva, min(virtual_size or raw_size, raw_size), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        return None

    def text(rva):
        at = offset(rva)
        if at is None:
            return None
        end = data.find(b"\0", at, at + 256)
        return data[at:end] if end > at else None

    for start, size, raw in spans:
        for at in range(raw, raw + size - 32 + 1, 4):
            attributes, name, _module, _iat, names = struct.unpack_from("<IIIII", data, at)
            if attributes != 1 or not name or not names:
                continue
            library = text(name)
            table = offset(names)
            if not library or not library.lower().endswith(b".dll") or table is None:
                continue
            functions = []
            while table + pointer <= len(data):
                entry = struct.unpack_from("<Q" if pointer == 8 else "<I", data, table)[0]
                if entry == 0:
                    break
                if entry >> (pointer * 8 - 1):
                    functions.append("#%d" % (entry & 0xFFFF))
                else:
                    function = text(entry + 2)  # past the hint
                    if function is None:
                        functions = None
                        break
                    functions.append(function.decode("ascii", "replace"))
                table += pointer
            if functions:
                print(library.decode("ascii", "replace"), *functions)


if __name__ == "__main__":
    main(sys.argv[1])
