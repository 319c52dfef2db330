"""Reading a file whole, and writing one whole: a new file renamed over the old one."""
import os


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)
