import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";

// jsdom has no layout: skip Motion's animations so presence changes settle at once.
MotionGlobalConfig.skipAnimations = true;
afterEach(cleanup);
