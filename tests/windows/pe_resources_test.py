#!/usr/bin/python3
"""Reads a Windows program's PE file with Debian's pefile and checks what Explorer, the
taskbar and Windows' DPI handling read from it: the GUI subsystem, the first icon group's
sizes (the 256 pixel one stored as PNG), the version strings, and the manifest's DPI
awareness and supported systems.

Usage: pe_resources_test.py EXE VERSION. Prints every fault and exits 1 if there is one.
"""
import struct
import sys

import pefile

ICON_SIDES = [16, 24, 32, 48, 64, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(pe, type_id):
    """{resource id: bytes of its first language} of one resource type."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != type_id:
            continue
        for named in entry.directory.entries:
            language = named.directory.entries[0]
            rva, size = language.data.struct.OffsetToData, language.data.struct.Size
            found[named.id] = pe.get_data(rva, size)
    return found


def icon_faults(pe):
    groups = resources(pe, pefile.RESOURCE_TYPE["RT_GROUP_ICON"])
    if not groups:
        return ["no icon group"]
    icons = resources(pe, pefile.RESOURCE_TYPE["RT_ICON"])
    # The first group by id is the one Explorer and SDL's window class take.
    group = groups[min(groups)]
    _, _, count = struct.unpack_from("<HHH", group, 0)
    sides, faults = [], []
    for i in range(count):
        width, _, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        side = width or 256  # 0 stands for 256
        sides.append(side)
        data = icons.get(icon_id, b"")
        if side == 256 and not data.startswith(PNG_SIGNATURE):
            faults.append("the 256 pixel icon is not stored as PNG")
    if sorted(sides) != ICON_SIDES:
        faults.append(f"icon sizes {sorted(sides)}, wanted {ICON_SIDES}")
    return faults


def version_faults(pe, version):
    strings = {}
    for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    wanted = {
        "ProductName": lambda v: v == "Velmora",
        "FileDescription": lambda v: len(v) > 0,
        "FileVersion": lambda v: v.startswith(version),
        "ProductVersion": lambda v: v.startswith(version),
        "LegalCopyright": lambda v: "Velmora" in v,
        "OriginalFilename": lambda v: v == "velmora.exe",
    }
    return [f"version string {key} is {strings.get(key)!r}"
            for key, accept in wanted.items() if not accept(strings.get(key, ""))]


def manifest_faults(pe):
    manifests = resources(pe, pefile.RESOURCE_TYPE["RT_MANIFEST"])
    if 1 not in manifests:
        return ["no application manifest (resource 1)"]
    text = manifests[1].decode("utf-8", "replace")
    wanted = {
        "PerMonitorV2 awareness": "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                                  "WindowsSettings\">PerMonitorV2</dpiAwareness>",
        "the dpiAware fallback": ">true/pm</dpiAware>",
        "Windows 10 and 11": f"<supportedOS Id=\"{WINDOWS_10_AND_11}\"/>",
    }
    return [f"the manifest lacks {what}" for what, part in wanted.items() if part not in text]


def main():
    exe, version = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    faults = []
    if pe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        faults.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not the Windows GUI (2)")
    faults += icon_faults(pe) + version_faults(pe, version) + manifest_faults(pe)
    for fault in faults:
        print(f"{exe}: {fault}")
    if not faults:
        print(f"{exe}: GUI program; icons {ICON_SIDES}; version {version}; PerMonitorV2")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
