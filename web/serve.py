#!/usr/bin/env python3
"""Serves the web game's site folder (web/build_site.py) on this machine's loopback address.

    serve.py SITE [--port 8080] [--bind 127.0.0.1]      (--port 0: a free port, printed)

As a static host should: a file's .br or .gz twin where the browser accepts that encoding
(Content-Encoding, Vary: Accept-Encoding), each type its Content-Type, the files named by their
content kept for a year (immutable), the page, its service worker and manifest asked again every
time (no-cache, with an ETag so that an unchanged one costs a 304). Nothing outside the folder,
no listing of folders, no dot files.
"""
import argparse
import hashlib
import http.server
import os
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".css": "text/css; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
}
# jade.0123456789ab.wasm, packs/tiles1.0123456789ab.data: the name changes with the content.
HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")
IMMUTABLE = "public, max-age=31536000, immutable"


def accepted(header):
    """The content codings an Accept-Encoding header allows (q > 0)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        m = re.search(r"q\s*=\s*([0-9.]+)", params)
        if m:
            try:
                q = float(m.group(1))
            except ValueError:
                q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class SiteHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # connections kept open between requests
    root = "."
    quiet = False

    def version_string(self):
        return "jade-site"

    def log_message(self, fmt, *args):
        if not self.quiet:
            sys.stderr.write("serve.py: %s %s\n" % (self.address_string(), fmt % args))

    def file_for(self, url_path):
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        if path.endswith("/"):
            path += "index.html"
        parts = [p for p in path.split("/") if p]
        if any(p.startswith(".") or "\\" in p or "\0" in p for p in parts):
            return None
        file = os.path.join(self.root, *parts)
        real = os.path.realpath(file)
        if not real.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(real):
            return None
        # The compressed twins are what is sent, never asked for by name.
        if real.endswith((".gz", ".br")):
            return None
        return real

    def do_GET(self):
        self.send(body=True)

    def do_HEAD(self):
        self.send(body=False)

    def send(self, body):
        file = self.file_for(self.path)
        if not file:
            self.send_error(404, "Not found")
            return
        codings = accepted(self.headers.get("Accept-Encoding"))
        sent, encoding = file, None
        for name, ext in (("br", ".br"), ("gzip", ".gz")):
            if name in codings and os.path.isfile(file + ext):
                sent, encoding = file + ext, name
                break
        with open(sent, "rb") as f:
            data = f.read()
        etag = '"%s%s"' % (hashlib.sha256(data).hexdigest()[:20], "-" + encoding if encoding else "")
        name = os.path.basename(file)
        headers = {
            "Content-Type": TYPES.get(os.path.splitext(name)[1], "application/octet-stream"),
            "Cache-Control": IMMUTABLE if HASHED.search(name) else "no-cache",
            "ETag": etag,
            "Vary": "Accept-Encoding",
            "X-Content-Type-Options": "nosniff",
        }
        if encoding:
            headers["Content-Encoding"] = encoding
        if etag in [t.strip() for t in (self.headers.get("If-None-Match") or "").split(",")]:
            self.send_response(304)
            for key in ("Cache-Control", "ETag", "Vary"):
                self.send_header(key, headers[key])
            self.end_headers()
            return
        self.send_response(200)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if body:
            self.wfile.write(data)


class SiteServer(http.server.ThreadingHTTPServer):
    # A browser that leaves mid-download (a closed tab, a page reloaded) is no server error.
    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            return
        super().handle_error(request, client_address)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=8080)
    ap.add_argument("--bind", default="127.0.0.1", help="a loopback address (this machine only)")
    ap.add_argument("--quiet", action="store_true", help="no line per request")
    args = ap.parse_args()
    if args.bind == "localhost":
        args.bind = "127.0.0.1"
    if not re.fullmatch(r"127\.\d+\.\d+\.\d+", args.bind):
        sys.exit("serve.py: serves this machine only (127.x.x.x); put the site on a real host to share it")
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit(f"serve.py: no index.html in {args.site}: build the site first (scripts/web.sh --build-only)")
    SiteHandler.root = os.path.realpath(args.site)
    SiteHandler.quiet = args.quiet
    server = SiteServer((args.bind, args.port), SiteHandler)
    server.daemon_threads = True
    host, port = server.server_address[:2]
    print(f"serve.py: serving {args.site} at http://{host}:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
