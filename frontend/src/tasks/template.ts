// What Configure Tasks writes when the folder has no tasks.json yet.
export const TASKS_TEMPLATE = `{
\t// The format of this file: https://code.visualstudio.com/docs/editor/tasks
\t"version": "2.0.0",
\t"tasks": [
\t\t{
\t\t\t"label": "echo",
\t\t\t"type": "shell",
\t\t\t"command": "echo Hello"
\t\t}
\t]
}
`;
