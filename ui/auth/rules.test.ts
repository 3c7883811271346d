import { describe, expect, it } from 'vitest';
import { authErrorMessage, isValidEmail } from './rules';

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

describe('error table', () => {
  it.each([
    ['auth/email-already-in-use', 'Cet email est déjà utilisé'],
    ['auth/invalid-email', 'Email invalide'],
    ['auth/weak-password', 'Mot de passe trop faible (min 8 caractères)'],
    ['auth/user-not-found', 'Aucun compte avec cet email'],
    ['auth/wrong-password', 'Mot de passe incorrect'],
    ['auth/too-many-requests', 'Trop de tentatives, réessayez plus tard'],
    ['auth/network-request-failed', 'Erreur réseau'],
    ['auth/invalid-credential', 'Email ou mot de passe incorrect'],
    ['auth/user-disabled', 'Erreur: auth/user-disabled'],
    ['toString', 'Erreur: toString'],
  ])('%s shows %j', (code, message) => {
    expect(authErrorMessage(code)).toBe(message);
  });
});
