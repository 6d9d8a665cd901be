#!/usr/bin/python3
"""Reads an .xls file independently of ClockLog's writer and prints what the tests check as JSON.

Cell values, formats and formula texts come from xlrd; the structural checks (sheet positions,
INDEX and DBCELL offsets, EXTSST buckets, the SST's CONTINUE layout) walk the BIFF records of
the Workbook stream here, so that they do not rely on the writer's own reading code.
"""

import hashlib
import json
import struct
import sys

import xlrd
from xlrd import compdoc, formula

BOF, EOF, CONTINUE = 0x0809, 0x000A, 0x003C
BOUNDSHEET, SST, EXTSST, FORMAT, XF = 0x0085, 0x00FC, 0x00FF, 0x041E, 0x00E0
INDEX, DBCELL, DEFCOLWIDTH, ROW, DIMENSIONS = 0x020B, 0x00D7, 0x0055, 0x0208, 0x0200
FORMULA, LABELSST, MULBLANK, MULRK = 0x0006, 0x00FD, 0x00BE, 0x00BD
CELL_TYPES = {0x0201, 0x0203, 0x0204, 0x0205, FORMULA, 0x027E, MULRK, MULBLANK, LABELSST, 0x00D6}


def records(stream):
    pos, out = 0, []
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from('<HH', stream, pos)
        if rtype == 0 and size == 0:
            break
        out.append((pos, rtype, stream[pos + 4:pos + 4 + size]))
        pos += 4 + size
    return out


def substreams(recs):
    """Top-level BOF..EOF groups: the globals first, then the sheets."""
    groups, depth, current = [], 0, None
    for rec in recs:
        if rec[1] == BOF:
            if depth == 0:
                current = []
                groups.append(current)
            depth += 1
        if current is not None:
            current.append(rec)
        if rec[1] == EOF:
            depth -= 1
            if depth == 0:
                current = None
    return groups


def digest(recs, skip=()):
    h = hashlib.sha1()
    for _, rtype, data in recs:
        if rtype in skip:
            continue
        h.update(struct.pack('<HH', rtype, len(data)))
        h.update(data)
    return h.hexdigest()


def sst_string_positions(group):
    """Absolute stream positions of each SST string, walking CONTINUE records by hand."""
    start = [i for i, r in enumerate(group) if r[1] == SST]
    if not start:
        return [], 0, 0, []
    i = start[0]
    segs = [group[i]]
    j = i + 1
    while j < len(group) and group[j][1] == CONTINUE:
        segs.append(group[j])
        j += 1
    total, unique = struct.unpack_from('<II', segs[0][2], 0)
    seg, off = 0, 8
    positions, texts = [], []

    def remaining():
        return len(segs[seg][2]) - off

    def take(n):
        nonlocal seg, off
        out = b''
        while len(out) < n:
            if remaining() == 0:
                seg, off = seg + 1, 0
            k = min(n - len(out), remaining())
            out += segs[seg][2][off:off + k]
            off += k
        return out

    for _ in range(unique):
        if remaining() == 0:
            seg, off = seg + 1, 0
        positions.append((segs[seg][0] + 4 + off, 4 + off))
        if remaining() < 3:
            raise ValueError('string header split across records')
        cch, flags = struct.unpack_from('<HB', segs[seg][2], off)
        off += 3
        runs = struct.unpack('<H', take(2))[0] if flags & 0x08 else 0
        ext = struct.unpack('<I', take(4))[0] if flags & 0x04 else 0
        high = flags & 1
        text = ''
        if cch and remaining() < (2 if high else 1):
            raise ValueError('string header separated from its first character')
        while len(text) < cch:
            if remaining() == 0:
                seg, off = seg + 1, 0
                high = segs[seg][2][off] & 1
                off += 1
            size = 2 if high else 1
            n = min(cch - len(text), remaining() // size)
            if n == 0:
                raise ValueError('UTF-16 unit split across records')
            raw = segs[seg][2][off:off + n * size]
            text += raw.decode('utf-16-le' if high else 'latin-1')
            off += n * size
        texts.append(text)
        take(4 * runs + ext)
    return positions, total, unique, texts


def structure(stream):
    recs = records(stream)
    by_pos = {pos: (rtype, data) for pos, rtype, data in recs}
    groups = substreams(recs)
    problems = []

    # BOUNDSHEET positions.
    sheet_positions = []
    for pos, rtype, data in groups[0]:
        if rtype == BOUNDSHEET:
            ply = struct.unpack_from('<I', data, 0)[0]
            sheet_positions.append(ply)
            if by_pos.get(ply, (None,))[0] != BOF:
                problems.append('BOUNDSHEET at %d points to %d, not a BOF' % (pos, ply))

    # SST and EXTSST.
    positions, total, unique, texts = sst_string_positions(groups[0])
    ext = [r for r in groups[0] if r[1] == EXTSST]
    if ext:
        data = ext[0][2]
        per = struct.unpack_from('<H', data, 0)[0]
        buckets = (len(data) - 2) // 8
        if positions and buckets != (len(positions) + per - 1) // per:
            problems.append('EXTSST has %d buckets for %d strings' % (buckets, len(positions)))
        for b in range(buckets):
            ib, cb = struct.unpack_from('<IH', data, 2 + 8 * b)
            if b * per < len(positions) and (ib, cb) != positions[b * per]:
                problems.append('EXTSST bucket %d is %r, string starts at %r' % (b, (ib, cb), positions[b * per]))
    labels = sum(1 for _, rtype, _ in recs if rtype == LABELSST)

    # INDEX and DBCELL of every sheet.
    sheets = []
    for group in groups[1:]:
        depth, own = 0, []
        for rec in group:
            if rec[1] == BOF:
                depth += 1
            if depth == 1:
                own.append(rec)
            if rec[1] == EOF:
                depth -= 1
        dbcells = [r for r in own if r[1] == DBCELL]
        index = [r for r in own if r[1] == INDEX]
        info = {'index': bool(index), 'dbcells': len(dbcells)}
        if index:
            data = index[0][2]
            rw_mic, rw_mac, ib_xf = struct.unpack_from('<III', data, 4)
            pointers = [struct.unpack_from('<I', data, 16 + 4 * k)[0] for k in range((len(data) - 16) // 4)]
            info.update({'rwMic': rw_mic, 'rwMac': rw_mac})
            if ib_xf and by_pos.get(ib_xf, (None,))[0] != DEFCOLWIDTH:
                problems.append('INDEX ibXF %d is not a DEFCOLWIDTH' % ib_xf)
            if pointers != [r[0] for r in dbcells]:
                problems.append('INDEX DBCELL positions %r, DBCELL records at %r' % (pointers, [r[0] for r in dbcells]))
        rows_with_cells = {struct.unpack_from('<H', r[2], 0)[0] for r in own if r[1] in CELL_TYPES}
        for pos, _, data in dbcells:
            first_row = pos - struct.unpack_from('<I', data, 0)[0]
            offsets = [struct.unpack_from('<H', data, 4 + 2 * k)[0] for k in range((len(data) - 4) // 2)]
            p = first_row + 20
            for k, step in enumerate(offsets):
                row_rec = by_pos.get(first_row + 20 * k)
                if not row_rec or row_rec[0] != ROW:
                    problems.append('DBCELL at %d: no ROW record %d' % (pos, k))
                    break
                row = struct.unpack_from('<H', row_rec[1], 0)[0]
                p += step
                cell = by_pos.get(p)
                # A row without cells points where its cells would start.
                if cell and cell[0] in CELL_TYPES and struct.unpack_from('<H', cell[1], 0)[0] != row \
                        and row in rows_with_cells:
                    problems.append('DBCELL at %d: offset of row %d lands on row %d' % (pos, row, struct.unpack_from('<H', cell[1], 0)[0]))
                if not cell:
                    problems.append('DBCELL at %d: offset of row %d lands inside a record' % (pos, row))
        # Cells in row order, and within a row in column order.
        previous = (-1, -1)
        for pos, rtype, data in own:
            if rtype in CELL_TYPES:
                key = struct.unpack_from('<HH', data, 0)
                if key <= previous:
                    problems.append('cell %r at %d follows %r' % (key, pos, previous))
                previous = key
            elif rtype == ROW:
                row = struct.unpack_from('<H', data, 0)[0]
                if row < previous[0]:
                    problems.append('ROW %d at %d after cells of row %d' % (row, pos, previous[0]))
        info['digest'] = digest(own, skip=(INDEX,))
        info['digestWithoutIndexes'] = digest(own, skip=(INDEX, DBCELL))
        info['dimensions'] = [list(struct.unpack_from('<IIHH', r[2], 0)) for r in own if r[1] == DIMENSIONS]
        info['rows'] = {str(struct.unpack_from('<H', r[2], 0)[0]): list(struct.unpack_from('<HH', r[2], 2))
                        for r in own if r[1] == ROW}
        info['records'] = [[r[1], len(r[2])] for r in own]
        info['mulblank'] = [[struct.unpack_from('<H', r[2], 0)[0], struct.unpack_from('<H', r[2], 2)[0],
                             struct.unpack_from('<H', r[2], len(r[2]) - 2)[0]] for r in own if r[1] == MULBLANK]
        info['mulrk'] = [[struct.unpack_from('<H', r[2], 0)[0], struct.unpack_from('<H', r[2], 2)[0],
                          struct.unpack_from('<H', r[2], len(r[2]) - 2)[0]] for r in own if r[1] == MULRK]
        sheets.append(info)

    globals_skip = (SST, CONTINUE, EXTSST, BOUNDSHEET, FORMAT, XF)
    xfs = [data.hex() for _, rtype, data in groups[0] if rtype == XF]
    return {
        'problems': problems,
        'sstTotal': total,
        'sstUnique': unique,
        'sstTexts': texts,
        'labelSstCount': labels,
        'sheets': sheets,
        'globalsDigest': digest(groups[0], skip=globals_skip),
        'xfs': xfs,
        'streamSize': len(stream),
    }


def main():
    path = sys.argv[1]
    raw = open(path, 'rb').read()
    doc = compdoc.CompDoc(raw, logfile=sys.stderr)
    streams = {}
    for entry in doc.dirlist:
        if entry.etype == 2 and entry.name != 'Workbook':
            streams[entry.name] = hashlib.sha1(doc.get_named_stream(entry.name) or b'').hexdigest()
    stream = doc.get_named_stream('Workbook')
    # The root entry's class id: the first directory entry, 80 bytes into it.
    sector_size = 1 << struct.unpack_from('<H', raw, 30)[0]
    first_dir = struct.unpack_from('<I', raw, 48)[0]
    root_at = 512 + first_dir * sector_size
    book = xlrd.open_workbook(path, formatting_info=True, logfile=sys.stderr)

    result = structure(stream)
    result['streams'] = streams
    result['rootClassId'] = raw[root_at + 80:root_at + 96].hex()
    result['datemode'] = book.datemode
    result['formats'] = {str(k): v.format_str for k, v in book.format_map.items()}
    result['sheetNames'] = [s.name for s in book.sheets()]

    # Formula texts of the cells, decompiled by xlrd from the raw FORMULA records.
    groups = substreams(records(stream))
    formulas_by_sheet = []
    for group in groups[1:]:
        found = {}
        for _, rtype, data in group:
            if rtype == FORMULA:
                row, col = struct.unpack_from('<HH', data, 0)
                size = struct.unpack_from('<H', data, 20)[0]
                tokens = data[22:22 + size]
                found['%d,%d' % (row, col)] = {
                    'text': formula.decompile_formula(book, tokens, size, formula.FMLA_TYPE_CELL,
                                                      browx=row, bcolx=col, r1c1=0),
                    'tokens': tokens.hex(),
                    'flags': struct.unpack_from('<H', data, 14)[0],
                }
        formulas_by_sheet.append(found)

    out_sheets = []
    for index, sheet in enumerate(book.sheets()):
        cells = []
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                cells.append({'r': r, 'c': c, 'type': cell.ctype, 'value': cell.value, 'xf': cell.xf_index,
                              'format': book.format_map[xf.format_key].format_str,
                              'font': book.font_list[xf.font_index].name,
                              'border': [xf.border.top_line_style, xf.border.bottom_line_style,
                                         xf.border.left_line_style, xf.border.right_line_style],
                              'runs': [list(run) for run in sheet.rich_text_runlist_map.get((r, c), [])]})
        out_sheets.append({'name': sheet.name, 'cells': cells,
                           'merged': [list(m) for m in sheet.merged_cells],
                           'formulas': formulas_by_sheet[index] if index < len(formulas_by_sheet) else {}})
    result['cells'] = out_sheets
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == '__main__':
    main()
