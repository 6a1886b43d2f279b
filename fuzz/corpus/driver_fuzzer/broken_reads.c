struct device_node;
int tavik_read_u32(const char *tag, const struct device_node *np, const char *prop,
		   unsigned int *data, unsigned int default_value);
struct device_node *of_find_node_by_path(const char *path);
struct device_node *of_get_child_by_name(const struct device_node *np, const char *name);
static const struct of_device_id { char compatible[128]; } ids[] = { { .compatible = "t,x" }, {} };
static int helper(struct device_node *np)
{
	unsigned int v;
	np = of_get_child_by_name(np, "again");
	return tavik_read_u32("t", np, "loop", &v, 1 +);
}
int probe(struct device_node *np)
{
	unsigned int v;
	tavik_read_u32("t", ((((((of_find_node_by_path("/a")))))), "p", &v, ((((((1)))))));
	tavik_read_u32("t", of_get_child_by_name(of_find_node_by_path("/"), "c"), "q\n\"", &v, -1);
	tavik_read_u32("t", np, sizeof(struct missing), &v, 0);
	return helper(np) + helper(of_find_node_by_path("/b"));
}
