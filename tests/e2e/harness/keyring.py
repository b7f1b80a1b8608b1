"""The Secret Service as another client sees it (secret-tool, gdbus)."""

import subprocess

LOGIN = "/org/freedesktop/secrets/collection/login"


def _attrs(attributes):
    out = []
    for k, v in attributes.items():
        out += [k, v]
    return out


def secret_store(value, label="test item", **attributes):
    """Writes an item as another client would (secret-tool store)."""
    subprocess.run(["secret-tool", "store", "--label=" + label, *_attrs(attributes)],
                   input=value.encode(), check=True, timeout=15)


def secret_lookup(**attributes):
    """The item's secret, or None when there is none (or the collection is locked)."""
    r = subprocess.run(["secret-tool", "lookup", *_attrs(attributes)], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=15)
    return r.stdout.decode() if r.returncode == 0 else None


def secret_clear(**attributes):
    subprocess.run(["secret-tool", "clear", *_attrs(attributes)], stderr=subprocess.DEVNULL,
                   timeout=15)


def lock_keyring():
    """Locks the login collection; with no display to prompt on, it stays locked."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                    "--object-path", "/org/freedesktop/secrets", "--method",
                    "org.freedesktop.Secret.Service.Lock", "['%s']" % LOGIN],
                   check=True, stdout=subprocess.DEVNULL, timeout=15)
