import { describe, expect, it } from 'vitest';
import { isValidEmail } from './rules';

describe('e-mail rule', () => {
  it.each([
    ['ana@example.org', true],
    ['  ana@example.org  ', true],
    ['a.b+c@mail.example.co', true],
    ['ana@example', false],
    ['ana @example.org', false],
    ['ana@exa mple.org', false],
    ['ana@@example.org', false],
    ['ana@ex@ample.org', false],
    ['@example.org', false],
    ['ana@.org', false],
    ['ana@example.', false],
    ['', false],
  ])('%j is valid: %s', (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });
});
