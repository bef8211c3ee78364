"""A time-stamp authority of the tests' own: an RFC 3161 server on the loopback address, answering
each request over HTTP with `openssl ts -reply`, signed by a time-stamping certificate the tests
made. Started and stopped by the test; it answers only this machine."""
import http.server
import subprocess
import threading

TSA_CONFIG = """
[ tsa ]
default_tsa = authority
[ authority ]
serial = {folder}/tsa-serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha1
accuracy = secs:1
ess_cert_id_alg = sha256
"""


class TimeStampAuthority:
    """Serves while entered. With garbage=True it answers every request with bytes that are no
    time-stamp reply; requests counts the requests it was sent."""

    def __init__(self, folder, signer, key, chain, garbage=False):
        self.folder, self.garbage, self.requests = folder, garbage, 0
        (folder / "tsa.cnf").write_text(TSA_CONFIG.format(folder=folder))
        (folder / "tsa-serial").write_text("01\n")
        authority = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                authority.requests += 1
                query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if authority.garbage:
                    reply = b"this is not a time-stamp reply"
                else:
                    reply = subprocess.run(
                        ["openssl", "ts", "-reply", "-config", str(folder / "tsa.cnf"), "-queryfile", "/dev/stdin",
                         "-signer", str(signer), "-inkey", str(key), "-chain", str(chain), "-out", "/dev/stdout"],
                        input=query, capture_output=True, check=True).stdout
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def __enter__(self):
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
