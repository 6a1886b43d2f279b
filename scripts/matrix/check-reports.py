#!/usr/bin/python3
"""Checks a matrix run's JUnit XML with junitparser and its SARIF against the
SARIF 2.1.0 JSON schema with jsonschema, plus what the schema cannot say:
the JUnit counts agree with the cases, and every SARIF location has a file
and a line.

usage: check-reports.py JUNIT.xml SARIF.json SCHEMA.json
Prints one line per file and exits 1 at the first fault found."""

import json
import sys
from xml.etree import ElementTree

import jsonschema
import junitparser


def fail(message):
    print("check-reports: " + message, file=sys.stderr)
    sys.exit(1)


def check_junit(path):
    xml = junitparser.JUnitXml.fromfile(path)
    cases = failures = 0
    for suite in xml:
        suite_cases = list(suite)
        suite_failures = sum(
            1 for case in suite_cases
            if any(isinstance(r, junitparser.Failure) for r in case.result))
        if suite.tests != len(suite_cases):
            fail(f"{path}: suite {suite.name} says {suite.tests} tests, has {len(suite_cases)}")
        if suite.failures != suite_failures:
            fail(f"{path}: suite {suite.name} says {suite.failures} failures, has {suite_failures}")
        for case in suite_cases:
            if not case.name or not case.classname:
                fail(f"{path}: a test case without a name or class in {suite.name}")
        cases += len(suite_cases)
        failures += suite_failures
    root = ElementTree.parse(path).getroot()
    if int(root.get("tests", -1)) != cases or int(root.get("failures", -1)) != failures:
        fail(f"{path}: the totals say {root.get('tests')} tests, {root.get('failures')} "
             f"failures; the suites hold {cases}, {failures}")
    print(f"{path}: JUnit XML, {cases} test cases, {failures} failures")


def check_sarif(path, schema_path):
    with open(path, encoding="utf-8") as f:
        log = json.load(f)
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    try:
        jsonschema.validate(log, schema, cls=jsonschema.Draft4Validator)
    except jsonschema.ValidationError as e:
        fail(f"{path}: not SARIF 2.1.0: {e.message} at {list(e.absolute_path)}")
    results = log["runs"][0]["results"]
    rules = log["runs"][0]["tool"]["driver"]["rules"]
    for result in results:
        if rules[result["ruleIndex"]]["id"] != result["ruleId"]:
            fail(f"{path}: ruleIndex and ruleId disagree: {result['ruleId']}")
        for loc in result.get("locations", []):
            phys = loc["physicalLocation"]
            if not phys["artifactLocation"]["uri"] or phys["region"]["startLine"] < 1:
                fail(f"{path}: a location without a file or a line: {loc}")
    print(f"{path}: SARIF 2.1.0, {len(results)} results")


def main():
    if len(sys.argv) != 4:
        fail("usage: check-reports.py JUNIT.xml SARIF.json SCHEMA.json")
    check_junit(sys.argv[1])
    check_sarif(sys.argv[2], sys.argv[3])


main()
