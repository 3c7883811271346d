// A native predictor answers the page in the real window with its record intact: nested field order,
// nulls and the documented tie order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, invokeFromPage, invokeAsTextFromPage } from './harness.mjs';

test('combined predictions reach the page field by field', async () => {
  await withApp(async (app) => {
    const answer = await invokeAsTextFromPage(app.driver, 'get_advanced_predictions', {
      history: [17, 25, 2, 30, 8, 17],
      capital: 0,
      chipValue: 1,
      kellySafety: 0.25,
      targetCount: 3,
    });
    assert.equal(
      answer,
      '{"predictions":[{"number":2,"score":2.5,"sources":["HOT","V2"]},{"number":25,"score":2.5,"sources":["HOT","V1"]},' +
        '{"number":34,"score":2.5,"sources":["HOT","V1"]}],"markov_confidence":0,"signature_confidence":0,' +
        '"combined_confidence":0,"recommended_numbers":[2,25,34],"kelly_bet":{"recommended_bet":0,"kelly_fraction":0,' +
        '"edge":-2.7,"should_bet":false,"bet_percentage":0,"max_safe_bet":0},"consensus":{"active":false,' +
        '"sector_center":null,"boosted_numbers":[],"markov_in_sector":[],"signature_in_sector":[]}}',
    );

    const rejected = await invokeFromPage(app.driver, 'get_markov_predictions', { history: [1, 256], count: 3 });
    assert.equal(rejected.ok, false);
    assert.match(rejected.error, /^invalid args `history` for command `get_markov_predictions`: /);
  });
});
