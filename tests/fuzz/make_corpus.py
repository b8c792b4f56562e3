#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into corpus/<harness>/.

The seeds are small but complete inputs of each reader, so that the fuzzers start from the
paths a real file takes. Run it again after changing a seed; files it does not write (the
inputs that once found a fault) are left alone.
"""
import base64
import hashlib
import io
import json
import os
import sqlite3
import struct
import sys
import zipfile
import zlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
KEY_TEXT = "fuzz-dealer-key"  # the key the harnesses answer with


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- pictures -------------------------------------------------------------------------------

def png(width, height, color_type, rows, bit_depth=8, extra=b"", interlace=0):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def chunk_of(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


PNG_RGBA = png(2, 2, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 9, 9, 9, 255])])
PNG_RGB = png(3, 2, 2, [bytes(range(9)), bytes(range(100, 109))])
PNG_PALETTE = png(4, 1, 3, [bytes([0x1B])], bit_depth=2,
                  extra=chunk_of(b"PLTE", bytes([0, 0, 0, 255, 255, 255, 10, 20, 30, 200, 100, 50])) +
                  chunk_of(b"tRNS", bytes([0, 255])))
PNG_GRAY16 = png(2, 1, 0, [struct.pack(">HH", 1000, 65535)], bit_depth=16)
PNG_BIG = png(40, 30, 2, [bytes((x * 6 + y) & 0xFF for x in range(120)) for y in range(30)])


PNG_RGBA_HEX = PNG_RGBA.hex().upper()


# ---- launcher database ----------------------------------------------------------------------

SCHEMA = ("CREATE TABLE favorites (_id INTEGER PRIMARY KEY,title TEXT,intent TEXT,container INTEGER,"
          "screen INTEGER,cellX INTEGER,cellY INTEGER,spanX INTEGER,spanY INTEGER,itemType INTEGER,"
          "appWidgetId INTEGER NOT NULL DEFAULT -1,isShortcut INTEGER,iconType INTEGER,iconPackage TEXT,"
          "iconResource TEXT,icon BLOB,uri TEXT,displayMode INTEGER);")

ROWS = [
    "INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType,iconType,icon) VALUES "
    "(1,'Copy','#Intent;component=com.example.copy/.Main;end',-100,0,0,0,0,0,x'" + PNG_RGBA_HEX + "');",
    "INSERT INTO favorites(_id,title,intent,container,screen,cellX,cellY,itemType) VALUES "
    "(2,'Web','http://dealer.example/#Intent;end',-100,0,1,0,1);",
    "INSERT INTO favorites(_id,title,container,screen,cellX,cellY,itemType) VALUES (10,'Tools',-100,1,0,0,2);",
    "INSERT INTO favorites(_id,title,intent,container,itemType) VALUES "
    "(11,'Inside','#Intent;component=com.example.in/.Main;end',10,0);",
    "INSERT INTO favorites(_id,title,container,screen,cellX,cellY,spanX,spanY,itemType,appWidgetId) VALUES "
    "(20,'c.clock,c.clock.W',NULL,2,0,0,2,1,4,3);",
    "INSERT INTO favorites(_id,title,intent,container,itemType) VALUES (30,'Docked','#Intent;end',-101,0);",
]


def database(statements, page_size=512, metadata=True):
    db = sqlite3.connect(":memory:")
    db.execute("PRAGMA page_size=%d" % page_size)
    db.execute("VACUUM")
    if metadata:
        db.execute("CREATE TABLE android_metadata (locale TEXT)")
        db.execute("INSERT INTO android_metadata VALUES ('en_US')")
    for s in statements:
        db.execute(s)
    db.commit()
    data = db.serialize()
    db.close()
    return bytes(data)


DB_CURRENT = database([SCHEMA] + ROWS)
DB_SMALL = database([SCHEMA] + ROWS[:2], metadata=False)  # for the encrypted file, which doubles it


# ---- preference CSV -------------------------------------------------------------------------

def header(lines, count_line, encrypt_line, checksum_line, encrypted=False):
    out = ['"H%d","v,  x" ' % i for i in range(1, lines + 1)]
    out[count_line - 1] = '"4711"'
    out[encrypt_line - 1] = '"1"' if encrypted else '"0"'
    out[checksum_line - 1] = '"9f8e7d6c"'
    return out


def cipher_text(text):
    key = hashlib.sha256(KEY_TEXT.encode()).digest()
    padder = padding.PKCS7(128).padder()
    data = padder.update(text.encode()) + padder.finalize()
    enc = Cipher(algorithms.AES(key), modes.CBC(key[:16])).encryptor()
    return (enc.update(data) + enc.finalize()).hex()


def quote(v):
    return '"' + v.replace('"', '""') + '"'


def row(group, pref_id, value, encrypted=False):
    if encrypted:
        pref_id, value = cipher_text(pref_id), cipher_text(value)
    return '"%s","%s","0","x",%s' % (group, pref_id, quote(value))


def pref_file(generation, sections, encrypted=False, eol=None):
    if generation == "G1":
        head, eol = header(10, 7, 8, 10), eol or "\n"
    else:
        head, eol = header(14, 11, 12, 14, encrypted), eol or "\r\n"
    lines = head + [""]
    for comment, rows in sections:
        lines.append(comment)
        lines += [row(g, p, v, encrypted) for g, p, v in rows]
    return eol.join(lines)


def b64(data):
    return base64.b64encode(data).decode()


NOTIFY = [("7", "877416243", "Toner low, order now"), ("7", "877425233", "Sales"), ("7", "877425234", "Service"),
          ("7", "877426332", "sales@dealer.example"), ("7", "877431233", 'say "hi"'),
          ("7", "877435233", "immediately")]


def g2_sections(db, picture):
    return [("#general", [("2", "100141", "1"), ("2", "100150", "dropped")]),
            ("#notify", NOTIFY),
            ("#home", [("11", "10200000", b64(db)), ("11", "10200005", b64(picture)), ("11", "10200009", "keep")])]


G1_MASTER = pref_file("G1", [("#general", [("2", "10200000", "0"), ("2", "52006", "dropped")]),
                             ("#home", [("11", "52001", b64(DB_CURRENT)), ("11", "52005", b64(PNG_RGBA))])])
G2_DEVICE = pref_file("G2", g2_sections(DB_CURRENT, PNG_RGBA))
G2_ENCRYPTED = pref_file("G2", g2_sections(DB_SMALL, PNG_RGB), encrypted=True)
G2_NOTIFY = pref_file("G2", [("#notify", NOTIFY)])
# Line ends of every kind, blanks around the fields, a doubled quote, a value with commas, lines
# that are no data lines, and a comment left without data.
ODD_LINES = ("\r\n".join(header(14, 11, 12, 14)) + "\r\n\r\n#empty\r#notify\n" +
             ' "7" , "877416243" ,"a, ""b"", c"\r\n' + '"7","877425233",plain,value\n' +
             '"7","877425234"\r\n' + 'not a data line\r' + '"11","10200000","' + b64(b"SQLite") + '"   \n' +
             '#tail')


# ---- archives -------------------------------------------------------------------------------

def archive(members, compression=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        for name, data in members:
            z.writestr(name, data)
    return buf.getvalue()


APP_LIST = json.dumps([
    {"isWidget": False, "name": "Copy", "intent": "a#Intent;end", "icon": "copy"},
    {"isWidget": True, "name": "Clock", "WIDGET_PROVIDER": "c.clock,c.clock.W", "width": 2, "height": 1},
    {"isWidget": False, "name": "Scan", "intent": "b#Intent;end", "icon": "scan"},
])
APP_LIST_ZIP = archive([("data.json", APP_LIST), ("copy.png", PNG_RGBA), ("scan.png", PNG_RGB)])


# ---- documents ------------------------------------------------------------------------------

SERVER = {"url": "https://cfg.dealer.example/files", "interval": "7"}
METER_POST = {"meterPost": {
    "version": "0.0.0.4", "address_list": {"to_list": ["m@dealer.example", "n@dealer.example"], "cc_list": []},
    "sender_mail": "s@dealer.example", "dealer_id": "D-001", "setting_option": "cc_enabled",
    "counter_mode": "same_as_panel", "scan_counter": "on", "email_language": "English",
    "send_time": {"type": "every_x_days", "value": {"day": 400, "date": "2024/01/31", "time": "08:30"}},
    "toner_warning": {"toner_remain_detect": True, "send_reminder": "on", "reminder_day": "3"},
    "dealer_server": SERVER}}
METER_POST_OLD = {"meterPost": {"version": "0.0.0.2", "address_list": ["a@b.example"], "sender_mail": "",
                                "dealer_id": "", "send_time": {"type": "off"}, "setting_option": "",
                                "counter_mode": "all"}}
DEALER_INFO = {"dealerInfo": {"version": "0.0.0.2", "dealer_info": "Call us\r\nany time", "image": b64(PNG_RGB),
                              "display_mode": "mixed", "dealer_server": SERVER}}
BULLETIN = {"bulletin": {
    "version": "0.0.0.3", "boundary": 1, "switch_time": 5,
    "message_color": {"back_color": "0,0,0", "fore_color": "255,255,255"},
    "message_list": [
        {"message": "Closed on Friday", "url": "https://dealer.example", "display_mode": "text", "image": None,
         "timing": {"type": "weekly", "value": {"begin_time": "08:00", "end_time": "18:00", "week_day": "Friday"}}},
        {"message": "", "url": "", "display_mode": "image", "image": b64(PNG_RGBA),
         "timing": {"type": "on_toner_low", "value": None}, "extra": [1, 2]}],
    "dealer_server": SERVER}}
SMTP = {"smtp": {"smtpServerName": "mail.dealer.example", "smtpPortNo": 587, "useSecureConnection": "ON",
                 "smtpAuthentication": "ON", "smtpAuthEmailAddress": "a@dealer.example", "smtpAuthUserName": "a",
                 "smtpAuthPassword": "Pw-Secret-77", "smtpAuthEncryption": "STARTTLS"}}
PRIORITY = {"priority-func-id": "a#Intent;end",
            "func-priority": {"func": [{"id": "a#Intent;end", "name": "Copy"},
                                       {"id": "#Intent;component=com.android.launcher/.Home;end", "name": "HOME"}]}}
CONFIG_INFO = {"dzncfgInfo": {"id_100141": "valid", "displayKind": "G2.5", "version": "1.0"}}
DEVICE_ERROR = {"error": {"code": 500, "message": "busy, ask x@y.example"}}


def doc(value):
    return json.dumps(value, indent=1)


def main():
    write("png", "rgba_2x2.png", PNG_RGBA)
    write("png", "rgb_3x2.png", PNG_RGB)
    write("png", "palette_trns.png", PNG_PALETTE)
    write("png", "gray16.png", PNG_GRAY16)
    write("png", "rgb_40x30.png", PNG_BIG)

    write("launcher_db", "current.db", DB_CURRENT)
    write("launcher_db", "no_container.db",
          database([SCHEMA.replace("container INTEGER,", "")] +
                   [r.replace("container,", "").replace(",-100,", ",").replace(",NULL,", ",").replace(",10,0)", ",0)")
                    .replace(",-101,", ",") for r in ROWS[:3]]))
    write("launcher_db", "current.sql", "\n".join([SCHEMA] + ROWS) + "\n")
    write("launcher_db", "odd_types.sql", "\n".join([
        "CREATE TABLE FAVORITES (_ID INTEGER PRIMARY KEY, Title, Intent, Container, Screen, CellX, CellY,"
        " SpanX, SpanY, ItemType, AppWidgetId, Icon);",
        "INSERT INTO favorites VALUES (5, x'00ff', 42, '-100', 1.5, 'a', NULL, 2, 2, 0, NULL, 'text icon');",
        "INSERT INTO favorites VALUES (9223372036854775806, 'Far', '#Intent;end', -100.0, 0, 0, 0, 1, 1, 1, -1, NULL);",
        "INSERT INTO favorites VALUES (-3, 'Negative', '#Intent;end', NULL, 0, 1, 1, 1, 1, 2, -1, x'');",
    ]) + "\n")
    write("launcher_db", "with_trigger.sql", "\n".join([SCHEMA] + ROWS[:2] + [
        "CREATE TABLE log (n INTEGER);",
        "CREATE TRIGGER t AFTER UPDATE ON favorites BEGIN INSERT INTO log VALUES (new._id); END;",
        "CREATE VIEW desk AS SELECT * FROM favorites WHERE container = -100;",
    ]) + "\n")

    write("pref_csv", "g1_master.csv", G1_MASTER)
    write("pref_csv", "g2_device.csv", G2_DEVICE)
    write("pref_csv", "g2_encrypted.csv", G2_ENCRYPTED)
    write("pref_csv", "g2_notification.csv", G2_NOTIFY)
    write("pref_csv", "odd_lines.csv", ODD_LINES)

    write("unzip", "app_list.zip", APP_LIST_ZIP)
    write("unzip", "stored.zip", archive([("a.txt", b"alpha"), ("dir/b.txt", b"beta")], zipfile.ZIP_STORED))
    write("unzip", "climbing_names.zip", archive([("../up.txt", b"up"), ("/abs.txt", b"abs"), ("sub/", b""),
                                                  ("..\\win.txt", b"w"), ("a.txt", b"first"), ("A.TXT", b"case"),
                                                  ("a.txt", b"again")]))

    write("dealer_docs", "meter_post.json", doc(METER_POST))
    write("dealer_docs", "meter_post_old.json", doc(METER_POST_OLD))
    write("dealer_docs", "dealer_info.json", doc(DEALER_INFO))
    write("dealer_docs", "bulletin.json", doc(BULLETIN))
    write("dealer_docs", "smtp.json", doc(SMTP))
    write("dealer_docs", "priority.json", doc(PRIORITY))
    write("dealer_docs", "config_info.json", doc(CONFIG_INFO))

    # The first byte picks the raw item: 0 master ... 8 configuration info, 9 a whole device file.
    dp = [("master_g2.bin", 0, G2_DEVICE), ("master_g1.bin", 0, G1_MASTER), ("app_list.bin", 1, APP_LIST_ZIP),
          ("priority.bin", 2, doc(PRIORITY)), ("meter_post.bin", 3, doc(METER_POST)),
          ("dealer_info.bin", 4, doc(DEALER_INFO)), ("bulletin.bin", 5, doc(BULLETIN)), ("smtp.bin", 6, doc(SMTP)),
          ("device_error.bin", 6, doc(DEVICE_ERROR)), ("notification.bin", 7, G2_NOTIFY),
          ("config_info.bin", 8, doc(CONFIG_INFO)), ("device_file.bin", 9, G2_DEVICE),
          ("device_encrypted.bin", 9, G2_ENCRYPTED)]
    for name, pick, payload in dp:
        write("data_parser", name, bytes([pick]) + (payload.encode() if isinstance(payload, str) else payload))

    write("binary_text", "resource_hex.txt", "50 4B 03 04 14 00\n00 08 FF 7f\n")
    write("binary_text", "base64.txt", b64(PNG_RGBA))
    write("binary_text", "url.txt", "\x02\x08user\x10dealer.example:80\x05a/b/c\x0cq=1&PWD=x&y=\x00"
                                    "http://u:p@10.0.0.7:8080/cfg?Password=abc&x=%41+b#frag")
    write("binary_text", "utf8.txt", "Grüße 你好 \U0001F600 \"quoted\", 100%")
    write("binary_text", "cipher_hex.txt", cipher_text("10200000"))

    def arg_int(v):
        return bytes([0]) + struct.pack(">q", v)

    def arg_double(v):
        return bytes([2]) + struct.pack(">Q", struct.unpack("<Q", struct.pack("<d", v))[0])

    def arg_str(s):
        return bytes([3, len(s)]) + s

    write("format", "mixed.bin", bytes([5]) + arg_int(-42) + arg_str(b"text") + arg_double(3.14159) +
          bytes([4, ord("Z")]) + bytes([5, 1]) +
          b"Value %05d of %-8s is %.2f%% %c %s|%x|%p|%5.3s|%lld|%r %")
    write("format", "stray.bin", bytes([2]) + bytes([1]) + struct.pack(">Q", 2**64 - 1) + bytes([7]) +
          "50 % off, %d%%, %s, %q, %.9999f, %999d, %-0#+5.2e".encode())

    # Device replies: reader byte (0 SOAP reply, 1 SOAP fault, 2 system information, 3 device
    # information), the method name as a short piece, then the body.
    env = 'xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"'

    def reply(pick, method, body):
        m = method.encode()
        return bytes([pick, len(m)]) + m + body.encode()

    def soap(method, inner):
        return ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope %s><s:Body><tns:%sResponse>%s'
                '</tns:%sResponse></s:Body></s:Envelope>' % (env, method, inner, method))

    item = "<item><propName>progress</propName><propVal>%s</propVal></item>"
    write("device_replies", "poll_progress.bin", reply(0, "isProcessCompleted", soap(
        "isProcessCompleted", "<returnValue>false</returnValue><options>%s%s</options>" % (item % "40", item % "41"))))
    write("device_replies", "session.bin", reply(0, "startSession", soap("startSession", "<stringOut>SID-1</stringOut>")))
    write("device_replies", "data_url.bin", reply(0, "getDownloadProcessUrl", soap(
        "getDownloadProcessUrl", "<returnValue><dataUrl>https://10.0.0.7:443/dm/data/PID-1</dataUrl></returnValue>")))
    write("device_replies", "entities.bin", reply(0, "startSession",
        '<?xml version="1.0"?><!DOCTYPE s:Envelope [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
        '<s:Envelope><s:Body><tns:startSessionResponse><stringOut>&b;</stringOut>'
        '</tns:startSessionResponse></s:Body></s:Envelope>'))
    write("device_replies", "fault.bin", reply(1, "", (
        '<?xml version="1.0"?><s:Envelope %s><s:Body><s:Fault><faultcode>s:Server</faultcode>'
        '<faultstring>Device is busy</faultstring><detail><dm:deviceError xmlns:dm="urn:x">'
        '<errorCode>0x0301</errorCode></dm:deviceError></detail></s:Fault></s:Body></s:Envelope>') % env))
    write("device_replies", "system_info.bin", reply(2, "",
        '<?xml version="1.0" encoding="UTF-8"?><entry xmlns="http://www.w3.org/2005/Atom" '
        'xmlns:component="urn:x"><component:componentSystemInfo><component:displayKind>HXPanelG2.5'
        '</component:displayKind></component:componentSystemInfo></entry>'))
    write("device_replies", "device_info.bin", reply(3, "", json.dumps(
        {"deviceDescription": {"modelName": "MX", "paperSizeType": "A4"}, "plotter": {"colorSupported": True}})))
    write("device_replies", "device_info_deep.bin", reply(3, "", "[" * 100 + "]" * 100))
    return 0


if __name__ == "__main__":
    sys.exit(main())
