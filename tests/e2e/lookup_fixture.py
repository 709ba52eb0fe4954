#!/usr/bin/env python3
"""The carrier's tracking pages and the office directory, as the program's two lookups reach them.

Listens on 127.0.0.1:80 inside the session's own network namespace. Each request is appended to
the log file, one line each, so the session script can wait for it."""
import http.server
import pathlib
import sys

PAGES = pathlib.Path(__file__).resolve().parent.parent / "lookups" / "pages"

OFFICE_PAGE = (
    "<html><head><title>货运部查询</title></head><body><table>\r\n"
    '<tr><td><img src="t.gif" align="absmiddle">地点</td>\r\n'
    '<td><div align="center">物流</div></td>\r\n'
    '<td><div align="center">电话</div></td>\r\n'
    '<td><div align="center">位置</div></td></tr>\r\n'
    '<tr><td><img src="i.gif" align="absmiddle">北京 朝阳</td>\r\n'
    '<td><div align="center">天行物流</div></td>\r\n'
    '<td><div align="center">010-12345678</div></td>\r\n'
    '<td><div align="center">东三环北路</div></td></tr>\r\n'
    "</table></body></html>\r\n"
).encode("gbk")


class Handler(http.server.BaseHTTPRequestHandler):
    log_path = None

    def answer(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(f"{self.command} {self.headers.get('Host')} {self.path}\n")

    def do_GET(self):
        self.answer((PAGES / "single_settled.html").read_bytes(), "text/html; charset=utf-8")

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.answer(OFFICE_PAGE, "text/html; charset=gb2312")

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    Handler.log_path = sys.argv[1]
    server = http.server.HTTPServer(("127.0.0.1", 80), Handler)
    print("ready", flush=True)
    server.serve_forever()
