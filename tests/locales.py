"""Locales of the tests' own, made with localedef in a scratch folder that
LOCPATH names, so that no test needs them installed. Standard library
only; shared by the Wine tests."""
import os
import subprocess


def make_utf8_locales(folder, languages=("en_US", "ru_RU")):
    """Makes LANGUAGE.UTF-8 in `folder` for each of `languages`."""
    for language in languages:
        subprocess.run(
            ["localedef", "-i", language, "-f", "UTF-8", os.path.join(folder, language + ".UTF-8")],
            check=True,
            capture_output=True,
        )
