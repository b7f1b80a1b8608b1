"""Network faults inside the environment's own network namespace (loopback only)."""

import subprocess


def block_port(port, address="127.0.0.1"):
    """Drops TCP SYNs to address:port, so connections there time out instead of being refused.
    Only loopback addresses: this namespace has nothing else."""
    if not address.startswith("127."):
        raise ValueError("only loopback addresses can be blocked")
    rules = ("table inet velmo_block {\n chain out {\n  type filter hook output priority 0;\n"
             "  ip daddr %s tcp dport %d tcp flags & (syn | ack) == syn drop\n }\n}\n"
             % (address, port))
    subprocess.run(["nft", "-f", "-"], input=rules.encode(), check=True, timeout=10)


def unblock_all():
    subprocess.run(["nft", "delete", "table", "inet", "velmo_block"], stderr=subprocess.DEVNULL,
                   timeout=10)
