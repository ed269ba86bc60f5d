import js from "@eslint/js";
import globals from "globals";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import jsxA11y from "eslint-plugin-jsx-a11y-x";

export default tseslint.config(
  {
    ignores: [
      "dist",
      "build",
      "build-*",
      "node_modules",
      "**/*.d.ts",
      // Of the host, only the scripts it injects into the pages are linted, like the page.
      "host/*",
      "!host/src",
      "host/src/*",
      "!host/src/shell",
      "host/src/shell/*",
      "!host/src/shell/common",
      "host/src/shell/common/*",
      "!host/src/shell/common/scripts",
    ],
  },
  js.configs.recommended,
  // Type-aware: floating promises, unsafe `any` flows and the like need the types to be seen.
  ...tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  {
    files: ["**/*.{ts,tsx,js,mjs}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  { files: ["page/**/*.tsx"], ...jsxA11y.configs.recommended },
  // Plain scripts outside the TypeScript project are linted without types.
  { files: ["**/*.{js,mjs}"], ...tseslint.configs.disableTypeChecked },
);
