#!/usr/bin/env python3
"""Makes copies of a document in the shapes other programs and failing disks
leave, to walk the opening's check and the repair over them by hand:

    store_shapes.py SOURCE.qvdb OUTDIR

Each healthy shape goes to OUTDIR/healthy-NAME.qvdb; each damaged one to
OUTDIR/damaged-NAME.qvdb, with OUTDIR/damaged-NAME.expect naming (one a
line) the tables whose rows the damage took away. Another program's work
is done by the sqlite3 shell, as such a program would do it; damage is done
to the pages directly, the page size read from the file's header and each
table's root from its list of tables."""

import os
import shutil
import subprocess
import sys


def sql(path, statements):
    done = subprocess.run(["sqlite3", "-batch", "-bail", path], input=statements, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{path}: {done.stderr.strip()}")
    return done.stdout


def rows(path, query):
    return [line.split("|") for line in sql(path, query + ";\n").splitlines() if line]


def number(path, query):
    out = rows(path, query)
    return int(out[0][0]) if out and out[0][0] != "" else 0


def page_size(path):
    with open(path, "rb") as f:
        header = f.read(100)
    size = (header[16] << 8) | header[17]
    return 65536 if size == 1 else size


def read_page(path, page):
    size = page_size(path)
    with open(path, "rb") as f:
        f.seek((page - 1) * size)
        return f.read(size)


def write_page(path, page, data):
    size = page_size(path)
    assert page > 1 and len(data) == size
    with open(path, "r+b") as f:
        f.seek((page - 1) * size)
        f.write(data)


def root(path, name):
    return number(path, f"SELECT rootpage FROM sqlite_schema WHERE name = '{name}'")


def empty_leaf(size):
    page = bytearray(size)
    page[0] = 0x0D
    page[5] = (size >> 8) & 0xFF
    page[6] = size & 0xFF
    return bytes(page)


def tables(path):
    """The store's tables (those with a z_ent column), by name."""
    out = []
    for (name,) in rows(path, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"):
        if number(path, f"SELECT count(*) FROM pragma_table_info('{name}') WHERE name = 'z_ent'"):
            out.append(name)
    return out


def leaves(path, table):
    return [int(r[0]) for r in rows(path, f"SELECT pageno FROM dbstat WHERE name = '{table}' "
                                          "AND pagetype = 'leaf' ORDER BY path")]


def interiors(path, table):
    return [int(r[0]) for r in rows(path, f"SELECT pageno FROM dbstat WHERE name = '{table}' "
                                          "AND pagetype = 'internal' ORDER BY path")]


def definitions(path, table, new):
    """The statements making `table` and its indexes, for a table named `new`."""
    out = []
    for (statement,) in rows(path, f"SELECT replace(sql, char(10), ' ') FROM sqlite_schema WHERE tbl_name = '{table}' "
                                   "AND sql IS NOT NULL ORDER BY type = 'table' DESC"):
        out.append(statement.replace(f'"{table}"', f'"{new}"'))
    return out


def healthy(source, out):
    made = {}

    def shape(name, statements):
        path = os.path.join(out, f"healthy-{name}.qvdb")
        shutil.copyfile(source, path)
        sql(path, statements(path) if callable(statements) else statements)
        made[name] = path

    for table in tables(source):
        count = number(source, f'SELECT count(*) FROM "{table}"')
        if count == 0:
            continue
        t = table
        shape(f"copied-dropped-{t}", lambda p, t=t: "PRAGMA secure_delete=OFF;\n" + definitions(p, t, t + "Copy")[0]
              + f';\nINSERT INTO "{t}Copy" SELECT * FROM "{t}";\nDROP TABLE "{t}Copy";\n')
        shape(f"rebuilt-{t}", lambda p, t=t: "PRAGMA secure_delete=OFF;\nPRAGMA foreign_keys=OFF;\nBEGIN;\n"
              + definitions(p, t, "new_" + t)[0] + f';\nINSERT INTO "new_{t}" SELECT * FROM "{t}";\n'
              f'DROP TABLE "{t}";\nALTER TABLE "new_{t}" RENAME TO "{t}";\n'
              + "".join(s + ";\n" for s in definitions(p, t, t)[1:]) + "COMMIT;\n")
    shape("vacuumed", "VACUUM;\n")
    # Rows put in and taken out again many times over, every row as it was.
    shape("churned", lambda p: churned(p))
    shape("auto-vacuum-full", "PRAGMA auto_vacuum=FULL;\nVACUUM;\nPRAGMA secure_delete=OFF;\n"
          'DELETE FROM "Item" WHERE z_pk % 3 = 0;\n')
    shape("auto-vacuum-incremental", "PRAGMA auto_vacuum=INCREMENTAL;\nVACUUM;\nPRAGMA secure_delete=OFF;\n"
          'DELETE FROM "Item" WHERE z_pk % 2 = 0;\nPRAGMA incremental_vacuum(3);\n')
    shape("auto-vacuum-incremental-dropped", lambda p: "PRAGMA auto_vacuum=INCREMENTAL;\nVACUUM;\n"
          "PRAGMA secure_delete=OFF;\n" + definitions(p, "Item", "ItemCopy")[0]
          + ';\nINSERT INTO "ItemCopy" SELECT * FROM "Item";\nDROP TABLE "ItemCopy";\n')
    shape("invoices-half-deleted", "PRAGMA secure_delete=OFF;\n"
          'DELETE FROM "Item" WHERE invoice IN (SELECT z_pk FROM "Invoice" WHERE z_pk % 2 = 0);\n'
          'DELETE FROM "Invoice" WHERE z_pk % 2 = 0;\n')
    shape("invoices-all-deleted", "PRAGMA secure_delete=OFF;\n"
          'DELETE FROM "Item" WHERE invoice IS NOT NULL;\nDELETE FROM "Invoice";\n')
    shape("invoices-range-deleted", "PRAGMA secure_delete=OFF;\n"
          'UPDATE "Payment" SET invoice = NULL WHERE invoice < (SELECT max(z_pk) * 2 / 3 FROM "Invoice");\n'
          'DELETE FROM "Item" WHERE invoice < (SELECT max(z_pk) * 2 / 3 FROM "Invoice");\n'
          'DELETE FROM "Invoice" WHERE z_pk < (SELECT max(z_pk) * 2 / 3 FROM "Invoice");\n')
    return made


def churned(path):
    """Statements that put each row of some tables in again under new keys,
    many times over, and take the new ones out: freed pages galore."""
    out = "PRAGMA secure_delete=OFF;\n"
    for table in ("Item", "Invoice", "InvoiceTemplateColumn", "Client"):
        columns = [r[1] for r in rows(path, f"PRAGMA table_info('{table}')")]
        rest = ", ".join(f'"{c}"' for c in columns if c != "z_pk")
        for n in range(1, 6):
            out += (f'INSERT INTO "{table}" (z_pk, {rest}) SELECT z_pk + {n * 1000000}, {rest} FROM "{table}" '
                    f"WHERE z_pk < 1000000;\n")
        out += f'DELETE FROM "{table}" WHERE z_pk > 1000000 AND z_pk % 3 <> 0;\n'
        out += f'DELETE FROM "{table}" WHERE z_pk > 1000000;\n'
    return out


def damaged(source, out):
    made = {}

    def shape(name, damage, expect):
        path = os.path.join(out, f"damaged-{name}.qvdb")
        shutil.copyfile(source, path)
        try:
            damage(path)
        except AssertionError as missing:
            # The file has not the shape this damage needs.
            os.remove(path)
            print(f"skipped {name}: {missing}", file=sys.stderr)
            return
        with open(os.path.join(out, f"damaged-{name}.expect"), "w") as f:
            f.write("".join(t + "\n" for t in expect))
        made[name] = path

    size = page_size(source)
    for table in tables(source):
        count = number(source, f'SELECT count(*) FROM "{table}"')
        tree = leaves(source, table)
        if count == 0:
            continue
        if len(tree) == 1:
            shape(f"only-leaf-emptied-{table}", lambda p, t=table: write_page(p, root(p, t), empty_leaf(size)), [table])
        else:
            shape(f"leaf-zeroed-{table}", lambda p, t=table: write_page(p, leaves(p, t)[len(leaves(p, t)) // 2],
                                                                         bytes(size)), [table])
            shape(f"leaf-emptied-{table}", lambda p, t=table: write_page(p, leaves(p, t)[len(leaves(p, t)) // 2],
                                                                          empty_leaf(size)), [table])
            shape(f"interior-zeroed-{table}", lambda p, t=table: write_page(p, interiors(p, t)[0], bytes(size)),
                  [table])
            shape(f"interior-garbled-{table}",
                  lambda p, t=table: write_page(p, interiors(p, t)[0],
                                                read_page(p, interiors(p, t)[0])[:12] + b"\x55" * (size - 12)),
                  [table])

    # Rows at a table's end deleted by another program, then a leaf that
    # deletion freed written over the table's last live leaf: an old page
    # where a live one was.
    for table in tables(source):
        if len(leaves(source, table)) < 8:
            continue

        def thinned_end(p, t=table):
            top = number(p, f'SELECT max(z_pk) FROM "{t}"')
            sql(p, f'PRAGMA secure_delete=OFF;\nDELETE FROM "{t}" WHERE z_pk > {top * 3 // 4} AND z_pk % 4 <> 0;\n')
            live = leaves(p, t)
            last = read_page(p, live[-1])
            free = [n for n in freelist(p) if read_page(p, n)[0] == 0x0D and read_page(p, n)[3:5] != b"\0\0"]
            assert free, "the deletion freed leaves with rows"
            write_page(p, live[-1], read_page(p, free[-1]))
            assert read_page(p, live[-1]) != last

        shape(f"old-leaf-over-last-{table}", thinned_end, [table])

    # A freed leaf of the templates (a copy of their table dropped again)
    # written over a leaf of a table: that table lost rows (none where it
    # held none), the templates nothing.
    for victim in ("History", "Item", "TimerInterval"):
        if victim not in tables(source):
            continue

        def over(p, victim=victim, freed=True):
            template = read_page(p, root(p, "InvoiceTemplate"))
            if freed:
                # Pages another program freed, one of them the templates'
                # old leaf.
                sql(p, "PRAGMA secure_delete=OFF;\nCREATE TABLE pad(x);\n"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                    "INSERT INTO pad SELECT zeroblob(1500) FROM n;\nDROP TABLE pad;\n")
                free = freelist(p)
                assert len(free) > 2
                write_page(p, free[-1], template)
            target = leaves(p, victim)
            write_page(p, target[len(target) // 2], template)

        expect = [victim] if number(source, f'SELECT count(*) FROM "{victim}"') else []
        shape(f"freed-template-leaf-over-{victim}", over, expect)
        shape(f"template-leaf-over-{victim}", lambda p, over=over: over(p, freed=False), expect)
    return made


def freelist(path):
    """The numbers of the pages on the file's list of free pages."""
    size = page_size(path)
    with open(path, "rb") as f:
        header = f.read(100)
    trunk = int.from_bytes(header[32:36], "big")
    out = []
    seen = set()
    while trunk and trunk not in seen:
        seen.add(trunk)
        out.append(trunk)
        page = read_page(path, trunk)
        count = int.from_bytes(page[4:8], "big")
        out.extend(int.from_bytes(page[8 + 4 * i:12 + 4 * i], "big") for i in range(min(count, size // 4 - 2)))
        trunk = int.from_bytes(page[0:4], "big")
    return out


if __name__ == "__main__":
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    which = sys.argv[3] if len(sys.argv) > 3 else "both"
    if which in ("both", "healthy"):
        for name in healthy(source, out):
            print("healthy", name)
    if which in ("both", "damaged"):
        for name in damaged(source, out):
            print("damaged", name)
