#!/usr/bin/env python3
"""Checks what Windows reads from the installer and its uninstaller before running them: a
64-bit program (Debian's Wine runs no 32-bit one), a manifest asking for no administrator
rights, version information naming Velmora and its version, the given icon's sizes (256
pixels among them), and the line at the foot of every page naming Velmora and its version.
    installer_resources_test.py VERSION ICON.ico EXE...
    installer_resources_test.py --make-icon ICON.ico SIZE:PNG...   a test icon of PNG images"""
import lzma
import struct
import sys

import pefile

kMachineAmd64 = 0x8664
kNsisSignature = b"\xef\xbe\xad\xdeNullsoftInst"
kNsisDefaultBranding = "Nullsoft Install System"


def versionStrings(pe):
    """The StringFileInfo of the version resource, as one dict."""
    strings = {}
    for info in getattr(pe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def resources(pe, typeId):
    """The data of every resource of one type, in the file's order."""
    found = []
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != typeId:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def iconSizes(directory, entrySize):
    """(width, height) of each entry of an icon directory: a .ico file's (16-byte entries) or
    a RT_GROUP_ICON's (14-byte entries), which share their layout otherwise."""
    _, _, count = struct.unpack_from("<HHH", directory)
    sizes = []
    for index in range(count):
        width, height = struct.unpack_from("<BB", directory, 6 + index * entrySize)
        sizes.append((width or 256, height or 256))
    return sorted(sizes)


def nsisHeader(data):
    """The script header of an NSIS installer or uninstaller compressed with /SOLID lzma: its
    first header (flags, signature, header length, data length) is followed by one LZMA
    stream, 5 bytes of properties and then the header's length and the header itself."""
    at = data.find(kNsisSignature)
    if at < 4:
        return None
    headerLength, _ = struct.unpack_from("<II", data, at + len(kNsisSignature))
    stream = data[at + len(kNsisSignature) + 8:]
    properties, dictSize = stream[0], struct.unpack_from("<I", stream, 1)[0]
    lzma1 = {"id": lzma.FILTER_LZMA1, "dict_size": dictSize, "lc": properties % 9,
             "lp": properties // 9 % 5, "pb": properties // 45}
    try:
        out = lzma.LZMADecompressor(lzma.FORMAT_RAW, filters=[lzma1]).decompress(
            stream[5:], max_length=4 + headerLength)
    except lzma.LZMAError:
        return None
    if len(out) < 4 or struct.unpack_from("<I", out)[0] != headerLength:
        return None
    return out[4:]


def hasString(header, text):
    """Whether the header's string table holds `text` as a whole string: the strings of a
    Unicode installer are UTF-16 and each ends in a zero."""
    whole = ("\0" + text + "\0").encode("utf-16-le")
    return any(at % 2 == 0 for at in findAll(header, whole))


def findAll(data, part):
    at = data.find(part)
    while at >= 0:
        yield at
        at = data.find(part, at + 1)


def makeIcon(path, images):
    """Writes an .ico holding each SIZE:PNG as a PNG image, as Windows Vista and later read."""
    pngs = [(int(size), open(png, "rb").read()) for size, png in (i.split(":", 1) for i in images)]
    data = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    for size, png in pngs:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(path, "wb") as ico:
        ico.write(data + b"".join(png for _, png in pngs))
    return 0


def main():
    if sys.argv[1] == "--make-icon":
        return makeIcon(sys.argv[2], sys.argv[3:])
    version, icon, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(icon, "rb") as ico:
        expected = iconSizes(ico.read(), 16)
    if (256, 256) not in expected:
        print(f"{icon}: sizes {expected}, no 256 pixel image")
        return 1
    failed = [path for path in paths if not checkProgram(path, version, expected)]
    return 1 if failed or not paths else 0


def checkProgram(path, version, expected):
    """Prints what is wrong with one installer or uninstaller; whether nothing is."""
    with open(path, "rb") as program:
        data = program.read()
    pe = pefile.PE(data=data)
    faults = []

    if pe.FILE_HEADER.Machine != kMachineAmd64:
        faults.append(f"machine {pe.FILE_HEADER.Machine:#x}, not AMD64")

    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    if not manifests or b'level="asInvoker"' not in manifests[0]:
        faults.append("no manifest with requestedExecutionLevel asInvoker")

    strings = versionStrings(pe)
    wanted = {"ProductName": "Velmora", "FileVersion": version, "ProductVersion": version,
              "CompanyName": "The Velmora authors"}
    for key, value in wanted.items():
        if strings.get(key) != value:
            faults.append(f"version information {key} is {strings.get(key)!r}, not {value!r}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    numbers = [int(part) for part in version.split(".")][:4]
    numbers += [0] * (4 - len(numbers))
    if fixed is None or [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                         fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF] != numbers:
        faults.append(f"the fixed product version is not {numbers}")

    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    if not groups:
        faults.append("no icon group")
    elif iconSizes(groups[0], 14) != expected:
        faults.append(f"icon sizes {iconSizes(groups[0], 14)}, not the icon's {expected}")

    header = nsisHeader(data)
    branding = f"Velmora {version}"
    if header is None:
        faults.append("no NSIS header compressed with /SOLID lzma")
    elif not hasString(header, branding) or kNsisDefaultBranding.encode("utf-16-le") in header:
        faults.append(f"the pages' foot line is not {branding!r}")

    for fault in faults:
        print(f"{path}: {fault}")
    if not faults:
        print(f"{path}: AMD64, asInvoker, version {version}, icon {iconSizes(groups[0], 14)}, "
              f"foot line {branding!r}")
    return not faults


if __name__ == "__main__":
    sys.exit(main())
