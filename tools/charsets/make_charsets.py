#!/usr/bin/env python3
"""Builds the character-set data of the CGM text conversions from the glibc
charmaps (/usr/share/i18n/charmaps, package "locales"), which record the
registered ISO-IR sets with their Unicode mappings:

  cgmrt/rti/cvt_charset_tables.cpp   the built-in 96-position tables
  support/fonts/charsetN.dat         the loadable tables, one pair per line:
                                     code as a CGM text carries it, UCS-2

Run from the repository root:  python3 tools/charsets/make_charsets.py
"""
import gzip
import os
import re
import sys

CHARMAPS = "/usr/share/i18n/charmaps"

LINE_U_FIRST = re.compile(r"^<U([0-9A-Fa-f]+)>\s+((?:/x[0-9a-fA-F]{2})+)")
LINE_NAMED = re.compile(r"^<(?:/.|[^>/])+>\s+((?:/x[0-9a-fA-F]{2})+)\s+<U([0-9A-Fa-f]+)>")


def read_charmap(name):
    """code bytes (tuple) -> Unicode scalar, first mapping of a code wins."""
    out = {}
    with gzip.open(os.path.join(CHARMAPS, name + ".gz"), "rt", errors="replace") as f:
        in_map = False
        for line in f:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            if not in_map:
                continue
            # Symbolic names such as <U6> look like code points: the named
            # form (name, bytes, <Uxxxx>) is tried first.
            m = LINE_NAMED.match(line)
            if m:
                code, u = m.group(1), int(m.group(2), 16)
            else:
                m = LINE_U_FIRST.match(line)
                if not m:
                    continue
                u, code = int(m.group(1), 16), m.group(2)
            key = tuple(int(b, 16) for b in code.split("/x")[1:])
            out.setdefault(key, u)
    return out


def single_bytes(cmap):
    return {k[0]: u for k, u in cmap.items() if len(k) == 1}


# ---- Built-in tables -------------------------------------------------------------
# (set type, final byte, charmap or None for ASCII, code shift, overrides, comment)
# The shift moves charmap codes onto the table's positions.
BUILTIN = [
    (0, 0x40, None, 0, {0x24: 0x00A4, 0x7E: 0x00AF}, "ISO-IR 2, IRV of ISO 646:1983"),
    (0, 0x41, "BS_4730", 0, {0x7E: 0x00AF}, "ISO-IR 4, BS 4730 (United Kingdom)"),
    (0, 0x42, "ANSI_X3.4-1968", 0, {}, "ISO-IR 6, ASCII"),
    (0, 0x43, "NATS-SEFI", 0, {}, "ISO-IR 8-1, NATS Finland/Sweden"),
    (0, 0x44, "NATS-SEFI-ADD", 0, {}, "ISO-IR 8-2, NATS Finland/Sweden additions"),
    (0, 0x45, "NATS-DANO", 0, {}, "ISO-IR 9-1, NATS Denmark/Norway"),
    (0, 0x46, "NATS-DANO-ADD", 0, {}, "ISO-IR 9-2, NATS Denmark/Norway additions"),
    (0, 0x47, "SEN_850200_B", 0, {}, "ISO-IR 10, Swedish"),
    (0, 0x48, "SEN_850200_C", 0, {}, "ISO-IR 11, Swedish for names"),
    (0, 0x49, "JIS_C6220-1969-JP", 0, {0x21: 0x002E}, "ISO-IR 13, JIS C 6220 Katakana"),
    (0, 0x4A, "JIS_C6220-1969-RO", 0, {}, "ISO-IR 14, JIS C 6220 Roman"),
    (0, 0x4B, "DIN_66003", 0, {}, "ISO-IR 21, German DIN 66003"),
    (0, 0x4C, "PT", 0, {}, "ISO-IR 16, Portuguese"),
    (0, 0x4E, "ISO_5427", 0, {}, "ISO-IR 37, Cyrillic ISO 5427"),
    (0, 0x54, "GB_1988-80", 0, {}, "ISO-IR 57, Chinese GB 1988-80"),
    (0, 0x55, "LATIN-GREEK-1", 0, {}, "ISO-IR 27, Latin-Greek 1"),
    (0, 0x56, "BS_VIEWDATA", 0, {}, "ISO-IR 47, Viewdata"),
    (0, 0x57, "INIS", 0, {}, "ISO-IR 49, INIS"),
    (0, 0x59, "IT", 0, {}, "ISO-IR 15, Italian"),
    (0, 0x5A, "ES", 0, {}, "ISO-IR 17, Spanish"),
    (0, 0x5B, "GREEK7-OLD", 0, {}, "ISO-IR 18, Greek 7-bit (old)"),
    (0, 0x5C, "LATIN-GREEK", 0, {}, "ISO-IR 19, Latin-Greek"),
    (0, 0x5D, "INIS-8", 0x80, {}, "ISO-IR 50, INIS 8-bit (right half)"),
    (0, 0x5E, "INIS-CYRILLIC", 0, {}, "ISO-IR 51, INIS Cyrillic"),
    (0, 0x60, "NS_4551-1", 0, {}, "ISO-IR 60, Norwegian 1"),
    (0, 0x66, "NF_Z_62-010", 0, {}, "ISO-IR 69, French"),
    (0, 0x67, "PT2", 0, {}, "ISO-IR 84, Portuguese 2"),
    (0, 0x68, "ES2", 0, {}, "ISO-IR 85, Spanish 2"),
    (0, 0x69, "MSZ_7795.3", 0, {}, "ISO-IR 86, Hungarian"),
    (0, 0x6B, "ASMO_449", 0, {}, "ISO-IR 89, Arabic ASMO 449"),
    (0, 0x6E, "JIS_C6229-1984-B", 0, {}, "ISO-IR 92, JIS C 6229 OCR-B"),
    (0, 0x6F, "JIS_C6229-1984-B-ADD", 0, {}, "ISO-IR 93, JIS C 6229 OCR-B additions"),
    (0, 0x75, "T.61-7BIT", 0, {}, "ISO-IR 102, CCITT T.61"),
    (0, 0x77, "CSA_Z243.4-1985-1", 0, {}, "ISO-IR 121, Canadian 1"),
    (0, 0x78, "CSA_Z243.4-1985-2", 0, {}, "ISO-IR 122, Canadian 2"),
    (0, 0x7A, "JUS_I.B1.002", 0, {}, "ISO-IR 141, Yugoslav"),
    (1, 0x40, "ECMA-CYRILLIC", 0, {}, "ISO-IR 111, ECMA Cyrillic"),
    (1, 0x41, "ISO-8859-1", 0, {}, "ISO-IR 100, Latin-1 right half"),
    (1, 0x42, "ISO-8859-2", 0, {}, "ISO-IR 101, Latin-2 right half"),
    (1, 0x43, "ISO-8859-3", 0, {}, "ISO-IR 109, Latin-3 right half"),
    (1, 0x5C, "ISO-8859-14", 0, {}, "ISO-IR 199, Celtic right half"),
]

# ---- Loadable tables ----------------------------------------------------------------
# (set number, charmap, kind): kind "gl" 7-bit codes 0x21..0x7E as they stand;
# "gr>gl" the right half 0xA1..0xFE of an 8-bit map moved to 0x21..0x7E;
# "gr" the right half 0xA0..0xFF as it stands; "gl>gr" a 7-bit map moved up;
# "dbcs" two-byte EUC codes less 0x8080; "euc" two-byte EUC codes as they stand;
# "ss3" EUC-JP codes after 0x8F less 0x8080; "tw<n>" EUC-TW plane n less 0x8080.
FILES = [
    (54, "ISO_5427-EXT", "gl"),
    (55, "ISO_5428", "gl"),
    (61, "NS_4551-2", "gl"),
    (70, "VIDEOTEX-SUPPL", "gr>gl"),
    (88, "GREEK7", "gl"),
    (90, "ISO-IR-90", "gr>gl"),
    (91, "JIS_C6229-1984-A", "gl"),
    (93, "JIS_C6229-1984-B-ADD", "gl"),
    (94, "JIS_C6229-1984-HAND", "gl"),
    (95, "JIS_C6229-1984-HAND-ADD", "gl"),
    (96, "JIS_C6229-1984-KANA", "gl"),
    (98, "ISO_2033-1983", "gl"),
    (99, "ANSI_X3.110-1983", "gr>gl"),
    (103, "T.61-8BIT", "gr>gl"),
    (128, "T.101-G2", "gr>gl"),
    (146, "JUS_I.B1.003-SERB", "gl"),
    (147, "JUS_I.B1.003-MAC", "gl"),
    (110, "ISO-8859-4", "gr"),
    (123, "CSA_Z243.4-1985-GR", "gr"),
    (126, "ISO-8859-7", "gr"),
    (127, "ISO-8859-6", "gr"),
    (138, "ISO-8859-8", "gr"),
    (139, "CSN_369103", "gr"),
    (142, "ISO_6937-2-ADD", "gr"),
    (143, "IEC_P27-1", "gr"),
    (144, "ISO-8859-5", "gr"),
    (148, "ISO-8859-9", "gr"),
    (152, "ISO_6937-2-25", "gr"),
    (153, "GOST_19768-74", "gr"),
    (154, "ISO_8859-SUPP", "gr"),
    (155, "ISO_10367-BOX", "gr"),
    (156, "ISO_6937", "gr"),
    (157, "ISO-8859-10", "gr"),
    (158, "SAMI", "gr"),
    (166, "TIS-620", "gr"),
    (179, "ISO-8859-13", "gr"),
    (42, "EUC-JP", "dbcs"),
    (58, "GB2312", "dbcs"),
    (149, "EUC-KR", "euc"),
    (159, "EUC-JP", "ss3"),
    (171, "EUC-TW", "tw1"),
    (172, "EUC-TW", "tw2"),
    (183, "EUC-TW", "tw3"),
    (184, "EUC-TW", "tw4"),
    (185, "EUC-TW", "tw5"),
    (186, "EUC-TW", "tw6"),
    (187, "EUC-TW", "tw7"),
]


def builtin_positions(base):
    return [base + (i % 6) * 16 + i // 6 for i in range(96)]


def builtin_table(name, shift, overrides, base):
    singles = single_bytes(read_charmap(name)) if name else {c: c for c in range(0x80)}
    if name and base == 0xA0 and not any(c >= 0xA0 for c in singles):
        shift = 0x80   # a 7-bit map of a right-half set
    codes = []
    for pos in builtin_positions(base):
        gl = pos - shift
        u = singles.get(gl, pos) if 0x21 <= (gl & 0x7F) <= 0x7E or base == 0xA0 and shift == 0 \
            else pos
        if u > 0xFFFF or u == 0:
            u = pos
        if pos in overrides:
            u = overrides[pos]
        codes.append(u)
    return codes


def file_pairs(name, kind):
    cmap = read_charmap(name)
    pairs = []
    for key, u in cmap.items():
        if u > 0xFFFF or u == 0:
            continue
        code = None
        if kind == "gl" and len(key) == 1 and 0x21 <= key[0] <= 0x7E:
            code = key[0]
        elif kind == "gr>gl" and len(key) == 1 and 0xA1 <= key[0] <= 0xFE:
            code = key[0] - 0x80
        elif kind == "gr" and len(key) == 1 and 0xA0 <= key[0] <= 0xFF:
            code = key[0]
        elif kind == "dbcs" and len(key) == 2 and key[0] >= 0xA1 and key[1] >= 0xA1:
            code = (key[0] << 8 | key[1]) - 0x8080
        elif kind == "euc" and len(key) == 2 and key[0] >= 0xA1 and key[1] >= 0xA1:
            code = key[0] << 8 | key[1]
        elif kind == "ss3" and len(key) == 3 and key[0] == 0x8F:
            code = (key[1] << 8 | key[2]) - 0x8080
        elif kind.startswith("tw"):
            plane = int(kind[2:])
            if plane == 1 and len(key) == 2 and key[0] >= 0xA1:
                code = (key[0] << 8 | key[1]) - 0x8080
            elif len(key) == 4 and key[0] == 0x8E and key[1] == 0xA0 + plane:
                code = (key[2] << 8 | key[3]) - 0x8080
        if code is not None:
            pairs.append((code, u))
    pairs.sort()
    return pairs


def write_tables(path):
    rows = []
    for set_type, final, name, shift, overrides, comment in BUILTIN:
        base = 0xA0 if set_type == 1 or final == 0x5D else 0x20
        codes = builtin_table(name, shift, overrides, base)
        lines = []
        for i in range(0, 96, 12):
            lines.append("        " + ", ".join("0x%04X" % c for c in codes[i:i + 12]) + ",")
        rows.append("    // %s\n    {%d, 0x%02X, 0x%02X, {\n%s\n    }},"
                    % (comment, set_type, final, base, "\n".join(lines)))
    with open(path, "w") as f:
        f.write("// Built-in character-set tables: the registered ISO-IR sets named by their\n"
                "// final bytes, mapped to UCS-2. Generated by tools/charsets/make_charsets.py\n"
                "// from the glibc charmaps; do not edit by hand. Entry i is the code position\n"
                "// base + (i mod 6) * 16 + (i div 6); a position the set leaves unassigned\n"
                "// maps to itself.\n"
                "#include \"cvt_int.h\"\n\n"
                "const CvtBuiltinSet cvt_builtin_sets[] = {\n")
        f.write("\n".join(rows))
        f.write("\n};\n\nconst int cvt_builtin_set_count = int(sizeof cvt_builtin_sets / "
                "sizeof cvt_builtin_sets[0]);\n")


def write_files(folder):
    os.makedirs(folder, exist_ok=True)
    for number, name, kind in FILES:
        pairs = file_pairs(name, kind)
        if not pairs:
            sys.exit("no pairs for set %d from %s" % (number, name))
        with open(os.path.join(folder, "charset%d.dat" % number), "w") as f:
            for code, u in pairs:
                f.write("%04X %04X\n" % (code, u))


if __name__ == "__main__":
    write_tables("cgmrt/rti/cvt_charset_tables.cpp")
    write_files("support/fonts")
