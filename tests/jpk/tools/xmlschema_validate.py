"""Validates a document with python3-xmlschema against a schema set in one folder.

usage: xmlschema_validate.py FOLDER MAIN_SCHEMA DOCUMENT
Every address a schema names is read from the file of that name in FOLDER; any other address is
refused, so nothing is fetched. Exit code 0: valid, 1: not valid (reasons on stdout), 2: error.
"""
import os
import pathlib
import sys
import urllib.request

import xmlschema
import xmlschema.resources


def main():
    folder, main_schema, document = sys.argv[1:4]
    opener = urllib.request.urlopen

    def local_only(url, *args, **kwargs):
        address = url if isinstance(url, str) else url.full_url
        if address.startswith('file:'):
            return opener(url, *args, **kwargs)
        name = address.replace('\\', '/').split('/')[-1]
        path = os.path.join(folder, name)
        if name and os.path.isfile(path):
            return opener(pathlib.Path(path).as_uri(), *args, **kwargs)
        raise OSError('refused: ' + address)

    xmlschema.resources.urlopen = local_only
    schema = xmlschema.XMLSchema(os.path.join(folder, main_schema))
    errors = list(schema.iter_errors(document))
    for error in errors:
        print(error.reason)
    return 1 if errors else 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except Exception as error:  # the schema itself failed
        print(error)
        sys.exit(2)
