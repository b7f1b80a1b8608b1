"""Self-update ingest: a page hands a 64 MiB signed AppImage to the real shell in 1 MiB base64
chunks (begin, chunks, install up to the installer's start), side by side with a raw-bytes POST
of the same bytes to the host's command scheme (which reads the whole body before it answers).
Prints MB/s for each and the ratio; the goal is an ingest of at least half the raw figure.

The page side is measured in several variants (VARIANTS): three base64 encoders (the engine's
FileReader data: URL, btoa over a binary string, a table-driven encoder in script) and three ways
of feeding them (encode then call; encode chunk n+1 while the call for chunk n is in flight; a
worker encoding a few chunks ahead). The calls themselves are always one after another. For the
split of the cost it also times the encoders alone and the same JSON payloads sent to a command
name the shell does not have (the host's JSON path without the updater).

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

import harness  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.page_driver import Driver, panel_scenario  # noqa: E402

SIZE = 64 << 20
CHUNK = 1 << 20
RUNS = int(os.environ.get("VELMO_BENCH_RUNS", "3"))
KEY = os.path.join(os.environ["VELMO_SOURCE_DIR"], "tests", "src", "update", "data",
                   "update-test-key.pem")

# Page-side encoders and how a page feeds the chunks. The calls are always made one after another
# (the shell answers them in order); "pipelined" only encodes chunk n+1 while the call for chunk n
# is in flight, and "worker" encodes in a dedicated worker a few chunks ahead of the calls.
VARIANTS = ("reader-sequential", "reader-pipelined", "btoa-sequential", "btoa-pipelined",
            "table-sequential", "table-pipelined", "worker-pipelined")
AHEAD = 4

PAGE_JS = r"""
const variant = %(variant)s;
const CHUNK = %(chunk)d;
const bytes = new Uint8Array(await (await fetch("/bench/installer.bin")).arrayBuffer());
const invoke = window.__HOST__.core.invoke;
// The engine's own encoder: a data: URL of a Blob, read asynchronously.
function readerB64(view) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result.slice(reader.result.indexOf(",") + 1));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(new Blob([view]));
  });
}
// btoa over a binary string built in slices (apply takes a bounded argument list).
function btoaB64(view) {
  const parts = [];
  for (let i = 0; i < view.length; i += 0x8000) {
    parts.push(String.fromCharCode.apply(null, view.subarray(i, i + 0x8000)));
  }
  return btoa(parts.join(""));
}
// A table of the 4096 two-letter groups written into a byte array, then decoded as text (the text
// is ASCII, which the decoder turns into a string without a per-character loop in script).
function tableB64(view) {
  let pairs = tableB64.pairs;
  if (!pairs) {
    const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    pairs = tableB64.pairs = new Uint16Array(4096);
    const little = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
    for (let i = 0; i < 4096; i++) {
      const a = abc.charCodeAt(i >> 6), b = abc.charCodeAt(i & 63);
      pairs[i] = little ? a | (b << 8) : (a << 8) | b;
    }
  }
  const n = view.length, whole = n - (n %% 3);
  const out = new Uint8Array(Math.ceil(n / 3) * 4);
  const groups = new Uint16Array(out.buffer);
  let o = 0, i = 0;
  for (; i < whole; i += 3) {
    const v = (view[i] << 16) | (view[i + 1] << 8) | view[i + 2];
    groups[o++] = pairs[v >> 12];
    groups[o++] = pairs[v & 4095];
  }
  if (i < n) {
    const abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const v = (view[i] << 16) | ((i + 1 < n ? view[i + 1] : 0) << 8);
    out[o * 2] = abc.charCodeAt(v >> 18);
    out[o * 2 + 1] = abc.charCodeAt((v >> 12) & 63);
    out[o * 2 + 2] = i + 1 < n ? abc.charCodeAt((v >> 6) & 63) : 61;
    out[o * 2 + 3] = 61;
  }
  return new TextDecoder().decode(out);
}
const WORKER_SRC = tableB64.toString() +
    "\nself.onmessage = (e) => postMessage({i: e.data.i, data: tableB64(new Uint8Array(e.data.buf))});";
function chunkAt(i) { return bytes.subarray(i * CHUNK, (i + 1) * CHUNK); }
const count = Math.ceil(bytes.length / CHUNK);

// A dedicated worker that encodes chunks ahead of the calls: encoded(i) resolves with chunk i.
function workerEncoder() {
  const url = URL.createObjectURL(new Blob([WORKER_SRC], {type: "text/javascript"}));
  const worker = new Worker(url);
  const waiting = new Map();
  let sent = 0;
  worker.onmessage = (e) => { waiting.get(e.data.i).resolve(e.data.data); };
  function send(i) {
    let resolve, reject;
    const p = new Promise((res, rej) => { resolve = res; reject = rej; });
    waiting.set(i, {promise: p, resolve: resolve, reject: reject});
    const copy = chunkAt(i).slice();
    worker.postMessage({i: i, buf: copy.buffer}, [copy.buffer]);
  }
  worker.onerror = (e) => { for (const w of waiting.values()) w.reject(e.message || "worker failed"); };
  return {
    encoded(i) {
      while (sent < count && sent <= i + %(ahead)d) send(sent++);
      const p = waiting.get(i).promise;
      p.then(() => waiting.delete(i));
      return p;
    },
    close() { worker.terminate(); URL.revokeObjectURL(url); },
  };
}

const out = {size: bytes.length, variant: variant};
let t = performance.now();
await invoke("zept_devtools", bytes).catch(() => {});
out.raw_whole = performance.now() - t;
if (variant === "reader-sequential") {
  // The split of the cost, measured once per run.
  t = performance.now();
  for (let i = 0; i < count; i++) await invoke("zept_devtools", chunkAt(i).slice()).catch(() => {});
  out.raw_chunks = performance.now() - t;
  t = performance.now();
  const encoded = [];
  for (let i = 0; i < count; i++) encoded.push(await readerB64(chunkAt(i)));
  out.encode_reader = performance.now() - t;
  t = performance.now();
  for (let i = 0; i < count; i++) if (btoaB64(chunkAt(i)) !== encoded[i]) throw "btoa differs";
  out.encode_btoa = performance.now() - t;
  t = performance.now();
  for (let i = 0; i < count; i++) if (tableB64(chunkAt(i)) !== encoded[i]) throw "table differs";
  out.encode_table = performance.now() - t;
  for (const n of [0, 1, 2, 3, 4, 5, 6, 7]) {
    const view = bytes.subarray(1000, 1000 + n);
    if (tableB64(view) !== btoaB64(view)) throw "table differs at " + n + " bytes";
  }
  // The same JSON payloads to a command the shell does not have: the host's share of a chunk.
  t = performance.now();
  for (const data of encoded) await invoke("zept_devtools", {data: data}).catch(() => {});
  out.json_path = performance.now() - t;
}

const [encoderName, mode] = variant.split("-");
let encode, close = () => {};
if (encoderName === "reader") encode = (i) => readerB64(chunkAt(i));
else if (encoderName === "btoa") encode = (i) => btoaB64(chunkAt(i));
else if (encoderName === "table") encode = (i) => tableB64(chunkAt(i));
else { const w = workerEncoder(); encode = (i) => w.encoded(i); close = () => w.close(); }

t = performance.now();
await invoke("velmo_update_begin", {filename: "bench.AppImage", total: bytes.length});
if (mode === "sequential") {
  for (let i = 0; i < count; i++) await invoke("velmo_update_chunk", {data: await encode(i)});
} else {
  let next = encode(0);
  for (let i = 0; i < count; i++) {
    const call = invoke("velmo_update_chunk", {data: await next});
    if (i + 1 < count) next = encode(i + 1);
    await call;
  }
}
out.chunks = performance.now() - t;
close();
out.installed = await invoke("velmo_update_install");
out.update = performance.now() - t;
out.install = out.update - out.chunks;
return out;
"""


def page_js(variant):
    return PAGE_JS % {"variant": json.dumps(variant), "chunk": CHUNK, "ahead": AHEAD}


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


def one_launch(platform, installer, directory, variant):
    platform.reset()
    panel_scenario(platform)
    platform.set_route("/bench/installer.bin", body_b64=base64.b64encode(installer).decode(),
                       content_type="application/octet-stream")
    shell = Program([os.environ["VELMO_PELARINTH"]], extra_env={"TMPDIR": directory})
    try:
        page = Driver(platform)
        page.wait_ready()
        answer = platform.run_in_page(page_js(variant), target=page.target, timeout=600)
        if not answer["ok"]:
            sys.exit("bench page failed (%s): %s" % (variant, answer.get("error")))
        shell.wait(30)
        return answer["value"]
    finally:
        shell.stop()


def median_mbps(results, key):
    return mbps(statistics.median(r[key] for r in results))


def main():
    platform = harness.Platform()
    directory = tempfile.mkdtemp()
    installer = make_installer(directory)
    assert len(installer) == SIZE
    # One shell per variant and run (an install ends the shell); the variants take turns so that
    # a slow stretch of the machine does not land on one of them.
    results = {v: [] for v in VARIANTS}
    for run in range(RUNS):
        for variant in VARIANTS:
            r = one_launch(platform, installer, directory, variant)
            results[variant].append(r)
            line = "run %d %-18s raw whole %4.0f MB/s, update ingest %4.0f MB/s (chunks %.0f ms, " \
                   "install %.0f ms)" % (run + 1, variant, mbps(r["raw_whole"]), mbps(r["update"]),
                                         r["chunks"], r["install"])
            if "json_path" in r:
                line += "; raw 1 MiB posts %.0f MB/s, FileReader base64 %.0f MB/s, btoa base64 " \
                        "%.0f MB/s, table base64 %.0f MB/s, JSON payloads to an unknown command %.0f MB/s" % (
                            mbps(r["raw_chunks"]), mbps(r["encode_reader"]),
                            mbps(r["encode_btoa"]), mbps(r["encode_table"]),
                            mbps(r["json_path"]))
            print(line, flush=True)
    every = [r for v in VARIANTS for r in results[v]]
    raw = median_mbps(every, "raw_whole")
    split = results["reader-sequential"]
    summary = {"size_mib": SIZE >> 20, "chunk_mib": CHUNK >> 20, "runs": RUNS,
               "raw_post_mbps": round(raw, 1),
               "raw_1mib_posts_mbps": round(median_mbps(split, "raw_chunks"), 1),
               "page_base64_reader_mbps": round(median_mbps(split, "encode_reader"), 1),
               "page_base64_btoa_mbps": round(median_mbps(split, "encode_btoa"), 1),
               "page_base64_table_mbps": round(median_mbps(split, "encode_table"), 1),
               "json_unknown_command_mbps": round(median_mbps(split, "json_path"), 1),
               "goal_ratio": 0.5, "variants": {}}
    for variant in VARIANTS:
        ingest = median_mbps(results[variant], "update")
        summary["variants"][variant] = {
            "update_ingest_mbps": round(ingest, 1), "ratio": round(ingest / raw, 3),
            "install_ms": round(statistics.median(r["install"] for r in results[variant]))}
    print(json.dumps(summary, indent=1))


if __name__ == "__main__":
    main()
