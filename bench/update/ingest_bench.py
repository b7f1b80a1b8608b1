"""Self-update ingest: a page hands a 64 MiB signed AppImage to the real shell in 1 MiB base64
chunks (begin, chunks, install up to the installer's start), side by side with a raw-bytes POST
of the same bytes to the host's command scheme (which reads the whole body before it answers).
Prints MB/s for each and the ratio; the goal is an ingest of at least half the raw figure.
For the split of the cost it also times the page's base64 encoding and the same JSON payloads
sent to a command name the shell does not have (the host's JSON path without the updater).

Runs inside tests/testenv --platform with a shell built with the tests' update key
(scripts/test configures one); see bench/update/CMakeLists.txt (target bench_update_ingest)."""

import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["VELMO_SOURCE_DIR"], "tests", "e2e"))
sys.path.insert(0, os.path.join(os.environ["VELMO_SOURCE_DIR"], "tests", "e2e", "update"))

import harness  # noqa: E402
from harness.program import Program  # noqa: E402
from update_driver import Driver, panel_scenario  # noqa: E402

SIZE = 64 << 20
CHUNK = 1 << 20
RUNS = int(os.environ.get("VELMO_BENCH_RUNS", "3"))
KEY = os.path.join(os.environ["VELMO_SOURCE_DIR"], "tests", "src", "update", "data",
                   "update-test-key.pem")

PAGE_JS = r"""
const bytes = new Uint8Array(await (await fetch("/bench/installer.bin")).arrayBuffer());
const invoke = window.__HOST__.core.invoke;
// The engine's own encoder (a data: URL of a Blob), as a page that cares for speed would use.
function b64(view) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(new Blob([view]));
  });
}
const out = {size: bytes.length};
let t = performance.now();
await invoke("zept_devtools", bytes).catch(() => {});
out.raw_whole = performance.now() - t;
t = performance.now();
for (let i = 0; i < bytes.length; i += %(chunk)d) {
  await invoke("zept_devtools", bytes.slice(i, i + %(chunk)d)).catch(() => {});
}
out.raw_chunks = performance.now() - t;
t = performance.now();
const encoded = [];
for (let i = 0; i < bytes.length; i += %(chunk)d) encoded.push(await b64(bytes.subarray(i, i + %(chunk)d)));
out.encode = performance.now() - t;
// The same JSON payloads to a command the shell does not have: the host's share of a chunk.
t = performance.now();
for (const data of encoded) await invoke("zept_devtools", {data: data}).catch(() => {});
out.json_path = performance.now() - t;
t = performance.now();
await invoke("velmo_update_begin", {filename: "bench.AppImage", total: bytes.length});
for (let i = 0; i < bytes.length; i += %(chunk)d) {
  await invoke("velmo_update_chunk", {data: await b64(bytes.subarray(i, i + %(chunk)d))});
}
out.chunks = performance.now() - t;
out.installed = await invoke("velmo_update_install");
out.update = performance.now() - t;
out.install = out.update - out.chunks;
return out;
""" % {"chunk": CHUNK}


def make_installer(directory):
    plain = os.path.join(directory, "plain.AppImage")
    signed = os.path.join(directory, "signed.AppImage")
    with open(plain, "wb") as f:
        f.write(b"#!/bin/sh\nexit 0\n")
        f.write(os.urandom(SIZE - 80 - f.tell()))
    subprocess.run([os.environ["VELMO_SIGN_UPDATE"], "sign", KEY, plain, signed], check=True)
    with open(signed, "rb") as f:
        return f.read()


def mbps(ms, size=SIZE):
    return size / (1 << 20) / (ms / 1000.0)


def main():
    platform = harness.Platform()
    directory = tempfile.mkdtemp()
    installer = make_installer(directory)
    assert len(installer) == SIZE
    results = []
    for run in range(RUNS):
        platform.reset()
        panel_scenario(platform)
        platform.set_route("/bench/installer.bin", body_b64=base64.b64encode(installer).decode(),
                           content_type="application/octet-stream")
        shell = Program([os.environ["VELMO_PELARINTH"]],
                        extra_env={"TMPDIR": directory})
        try:
            page = Driver(platform)
            page.wait_ready()
            answer = platform.run_in_page(PAGE_JS, target=page.target, timeout=600)
            if not answer["ok"]:
                sys.exit("bench page failed: %s" % answer.get("error"))
            results.append(answer["value"])
            shell.wait(30)
        finally:
            shell.stop()
        r = results[-1]
        print("run %d: raw whole %.0f MB/s, raw 1 MiB posts %.0f MB/s, base64 in page %.0f MB/s, "
              "JSON payloads to an unknown command %.0f MB/s, update ingest %.0f MB/s "
              "(chunks %.0f ms, install %.0f ms)" % (
                  run + 1, mbps(r["raw_whole"]), mbps(r["raw_chunks"]), mbps(r["encode"]),
                  mbps(r["json_path"]), mbps(r["update"]), r["chunks"], r["install"]),
              flush=True)
    med = {k: statistics.median(r[k] for r in results)
           for k in ("raw_whole", "raw_chunks", "encode", "json_path", "update", "install")}
    raw, ingest = mbps(med["raw_whole"]), mbps(med["update"])
    print(json.dumps({"size_mib": SIZE >> 20, "chunk_mib": CHUNK >> 20, "runs": RUNS,
                      "raw_post_mbps": round(raw, 1),
                      "raw_1mib_posts_mbps": round(mbps(med["raw_chunks"]), 1),
                      "page_base64_mbps": round(mbps(med["encode"]), 1),
                      "json_unknown_command_mbps": round(mbps(med["json_path"]), 1),
                      "install_ms": round(med["install"]),
                      "update_ingest_mbps": round(ingest, 1),
                      "ratio": round(ingest / raw, 3), "goal_ratio": 0.5}))


if __name__ == "__main__":
    main()
