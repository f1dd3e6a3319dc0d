#!/usr/bin/env python3
"""Serves a folder (the browser edition's site) on 127.0.0.1 to try it.

Usage: serve_site.py [--port N] FOLDER
Port 0 (the default is 8040) picks a free one. The first line printed is the
address, for a script to read. Only 127.0.0.1 is served: the site is for the
player at this machine; a host that publishes it has its own server.
"""

import argparse
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # The types a browser insists on: the wasm is compiled while it loads
    # only as application/wasm.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
        ".txt": "text/plain; charset=utf-8",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        # The service worker, not the browser's own cache, keeps the site.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


class SiteServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that leaves a page mid-transfer closes its connection:
        # nothing to report.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8040)
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("folder")
    args = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=args.folder)
    server = SiteServer(("127.0.0.1", args.port), handler)
    server.verbose = not args.quiet
    print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
