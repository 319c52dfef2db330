"""The picture formats of Il Palindreto: PNG files, sprite files, screen images, text screens."""
