import unittest

from co_await_operands import bad_awaits


class CoAwaitOperands(unittest.TestCase):
    def test_named_operands_pass(self):
        for code in [
            "co_await std::move(task);",
            "co_await std :: move ( task ) ;",
            "co_await task;",
            "r.emplace(co_await t);",
            "const auto out = co_await future;",
            "co_return co_await std::move(task);",
            "f(co_await a, co_await b);",
            "auto t = f();\nco_await\n    std::move(t);",
            "int no_co_await_here = f();",
            "int co_awaited = f();",
        ]:
            with self.subTest(code=code):
                self.assertEqual(bad_awaits(code), [])

    def test_temporaries_and_expressions_fail(self):
        for code in [
            "co_await f();",
            "co_await f ();",
            "co_await Http::get(url);",
            "co_await repository.fetch(link);",
            "co_await repository->fetch(link);",
            "co_await reply.get();",
            "co_await std::move(task).then(g);",
            "co_await std::move(a.b);",
            "co_await tasks[0];",
            "co_await run<int>(x);",
            "co_await Holder{};",
            "co_await [] { return 1; }();",
            "co_await *pointer;",
            "co_await (task);",
            "co_await qCoro(object, &Object::done);",
            "x = co_await\n    f(1,\n      2);",
        ]:
            with self.subTest(code=code):
                self.assertEqual(len(bad_awaits(code)), 1)

    def test_lines_are_reported(self):
        self.assertEqual([line for line, _ in bad_awaits("a;\nb;\n  co_await f();\nco_await g();")], [3, 4])

    def test_comments_and_literals_are_not_code(self):
        for code in [
            "// co_await f();",
            "/* co_await f();\n co_await g(); */",
            'auto s = "co_await f();";',
            'auto s = "\\" co_await f();";',
            'auto s = R"(co_await f(); ")";',
            'auto s = R"x(co_await f(); )")x";',
            "char c = '\"'; auto n = 1'000; // co_await f();",
            'auto env = qEnvironmentVariable("DIR"); co_await std::move(t);',
        ]:
            with self.subTest(code=code):
                self.assertEqual(bad_awaits(code), [])

    def test_a_site_after_a_literal_is_still_seen(self):
        self.assertEqual(len(bad_awaits('auto s = R"(x)"; co_await f();')), 1)
        self.assertEqual(len(bad_awaits("auto c = ';'; co_await f();")), 1)


if __name__ == "__main__":
    unittest.main()
