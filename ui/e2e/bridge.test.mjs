// The command bridge in the real window: every call settles with its answer or its error, whatever
// the page hands it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './harness.mjs';

// Runs `script` in the page, then gives each of its calls' outcomes as [ok, value or error].
function settle(driver, script) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const invoke = window.__ravolineBridge.invoke;
     const calls = (() => { ${script} })();
     Promise.all(calls.map((call) => call.then((value) => [true, value], (error) => [false, String(error)]))).then(done);`,
  );
}

test('odd arguments settle: deep nesting, lone surrogates, values JSON cannot hold', async () => {
  await withApp(async (app) => {
    const outcomes = await settle(
      app.driver,
      `let deep = [];
       for (let i = 0; i < 40000; i++) deep = [deep];
       return [
         invoke('calculate_all_stats', { history: deep }),
         invoke('run_backtest', { config: { strategy: '\\udc00' } }),
         invoke('get_markov_predictions', { history: [1, 2], count: 3, note: 'a\\ud800' }),
         invoke('\\udc00', {}),
         invoke('get_bias_spins_needed', { currentSpins: 10n }),
         invoke('get_bias_spins_needed', { currentSpins: 40 }),
       ];`,
    );
    assert.equal(outcomes.length, 6);
    const [nested, surrogate, surrogateInExtra, badName, bigint, plain] = outcomes;
    assert.equal(nested[0], false);
    assert.match(nested[1], /^invalid args `history` for command `calculate_all_stats`: /);
    assert.deepEqual(surrogate, [
      false,
      "invalid args `config` for command `run_backtest`: parse error at line 1, column 62: syntax error while parsing " +
        "value - invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\udc00'",
    ]);
    // Even a key the command ignores must be text.
    assert.match(surrogateInExtra[1], /^invalid args `note` for command `get_markov_predictions`: .*surrogate/);
    assert.deepEqual(badName, [false, 'command \ufffd not found']);
    assert.match(bigint[1], /^invalid args `currentSpins` for command `get_bias_spins_needed`: /);
    assert.deepEqual(plain, [true, 60]);
  });
});
