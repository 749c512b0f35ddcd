#!/usr/bin/python3
"""Reads one raw mail (a file) with Python's email package and prints what a mail reader
would see, as JSON: the header names in order, From/To/Cc as (name, address) pairs, the
decoded Subject, the Date with its UTC offset in minutes, the plain-text body, and every
defect the parser found."""
import email
import email.policy
import json
import sys


def addresses(msg, name):
    header = msg[name]
    if header is None:
        return []
    return [[a.display_name, a.addr_spec] for a in header.addresses]


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    for name in msg.keys():
        defects += [f"{name}: {type(d).__name__}" for d in getattr(msg[name], "defects", ())]
    date = msg["Date"]
    body = msg.get_body(preferencelist=("plain",))
    out = {
        "headers": list(msg.keys()),
        "from": addresses(msg, "From"),
        "to": addresses(msg, "To"),
        "cc": addresses(msg, "Cc"),
        "subject": str(msg["Subject"]),
        "date_offset_minutes": int(date.datetime.utcoffset().total_seconds() // 60) if date else None,
        "raw_date": msg.get("Date", failobj="") and str(msg["Date"]),
        "in_reply_to": str(msg["In-Reply-To"] or ""),
        "body": body.get_content() if body is not None else None,
        "body_charset": body.get_content_charset() if body is not None else None,
        "defects": defects,
    }
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main()
